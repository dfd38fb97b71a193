import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../shell/testing/fake-shell';
import { deepLinkToPath, followDeepLinks, startDeepLinks } from './deep-links';
import { appRouter } from './routes';

describe('deepLinkToPath', () => {
  it.each<[string, string | null]>([
    ['brindlemoor://chat/42?message=7', '/chat/42?message=7'],
    ['BRINDLEMOOR://chat/42', '/chat/42'],
    ['brindlemoor://settings/display/', '/settings/display'],
    ['brindlemoor://settings///', '/settings'],
    ['brindlemoor://', '/'],
    ['brindlemoor:', '/'],
    ['brindlemoor://post?post_id=12&comment_id=5#c5', '/post?post_id=12&comment_id=5'],
    ['brindlemoor://magic-link/consume?code=ab%2Bc&email=a%40b.test', '/magic-link/consume?code=ab%2Bc&email=a%40b.test'],
    // Web-site links: the host is not looked at and trailing slashes stay.
    ['https://community.example/post?post_id=12&comment_id=5', '/post?post_id=12&comment_id=5'],
    ['http://anything.test/chat/', '/chat/'],
    ['https://community.example', '/'],
    // What would not be a path of the program.
    ['https://community.example//evil.test/x', null],
    ['brindlemoor:////evil.test', null],
    // Other schemes and junk.
    ['mailto:ann@example.com', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['chat/42', null],
    ['/chat/42', null],
    ['', null],
    ['not a link', null],
  ])('%j -> %j', (link, path) => {
    expect(deepLinkToPath(link)).toBe(path);
  });
});

describe('following deep links', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  function navigations() {
    return vi.spyOn(appRouter, 'navigate').mockResolvedValue(undefined);
  }

  it('goes to the first link that maps and ignores the rest', () => {
    const navigate = navigations();
    followDeepLinks(['mailto:a@b.test', 42, 'brindlemoor://chat/5', 'brindlemoor://home']);
    followDeepLinks(['not a link']);
    followDeepLinks(null);
    expect(navigate.mock.calls).toEqual([[{ href: '/chat/5' }]]);
  });

  it('in the shell: the start link, then every link a later start hands over', async () => {
    const shell = installFakeShell();
    shell.handle('plugin:deep-link|get_current', () => ['brindlemoor://settings/display/']);
    const navigate = navigations();
    await startDeepLinks();
    expect(navigate.mock.calls).toEqual([[{ href: '/settings/display' }]]);

    shell.fire('deep-link://new-url', ['junk', 'brindlemoor://chat/42?message=7']);
    shell.fire('deep-link://new-url', null);
    expect(navigate.mock.calls.slice(1)).toEqual([[{ href: '/chat/42?message=7' }]]);
  });

  it('a failing start-link request still leaves later links arriving', async () => {
    const shell = installFakeShell();
    shell.handle('plugin:deep-link|get_current', () => {
      throw 'deep links unavailable';
    });
    const navigate = navigations();
    await expect(startDeepLinks()).resolves.toBeUndefined();
    expect(navigate).not.toHaveBeenCalled();
    shell.fire('deep-link://new-url', ['brindlemoor://notifications']);
    expect(navigate.mock.calls).toEqual([[{ href: '/notifications' }]]);
  });
});
