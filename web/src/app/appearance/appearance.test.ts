import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../shell/testing/fake-shell';

type ThemeModule = typeof import('./theme');
type TextSizeModule = typeof import('./text-size');

/** A system colour scheme that the test can switch, as `matchMedia` reports it. */
function systemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const list = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (query: string) => {
    expect(query).toBe('(prefers-color-scheme: dark)');
    return list;
  });
  return {
    set(next: boolean) {
      dark = next;
      for (const listener of [...listeners]) listener();
    },
  };
}

async function settle(shell: FakeShell, cmd: string, count: number) {
  await vi.waitFor(() => expect(shell.commands(cmd)).toHaveLength(count));
}

beforeEach(() => {
  vi.resetModules();
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.style.colorScheme = '';
});
afterEach(() => vi.unstubAllGlobals());

describe('stored text size', () => {
  it.each([
    ['1.15', 1],
    ['0', 1],
    ['System', 1],
    ['', 1],
    [null, 1],
    ['1.1', 1.1],
    ['1.35', 1.35],
  ])('%j reads as %d', async (stored, expected) => {
    if (stored !== null) localStorage.setItem('tv.textSize', stored);
    const { textSizeStore }: TextSizeModule = await import('./text-size');
    expect(textSizeStore.get()).toBe(expected);
  });

  it('in the shell a stored 1.35 is applied at start; 1 is not sent; a change is stored and applied', async () => {
    const shell = installFakeShell();
    shell.handle('plugin:webview|set_webview_zoom', () => null);
    localStorage.setItem('tv.textSize', '1.35');
    const { textSizeStore }: TextSizeModule = await import('./text-size');
    expect(textSizeStore.supported).toBe(true);
    textSizeStore.restore();
    await settle(shell, 'plugin:webview|set_webview_zoom', 1);
    expect(shell.commands('plugin:webview|set_webview_zoom')[0]?.args).toEqual({ value: 1.35 });

    const announced = vi.fn();
    textSizeStore.subscribe(announced);
    textSizeStore.set(1);
    expect(localStorage.getItem('tv.textSize')).toBe('1');
    expect(announced).toHaveBeenCalledTimes(1);
    await settle(shell, 'plugin:webview|set_webview_zoom', 2);
    expect(shell.commands('plugin:webview|set_webview_zoom')[1]?.args).toEqual({ value: 1 });

    vi.resetModules();
    const again: TextSizeModule = await import('./text-size');
    again.textSizeStore.restore();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(shell.commands('plugin:webview|set_webview_zoom')).toHaveLength(2);
  });

  it('a failing zoom call and a browser leave the store working', async () => {
    const shell = installFakeShell();
    shell.handle('plugin:webview|set_webview_zoom', () => {
      throw 'no web view';
    });
    const { textSizeStore }: TextSizeModule = await import('./text-size');
    textSizeStore.set(1.2);
    await settle(shell, 'plugin:webview|set_webview_zoom', 1);
    expect(textSizeStore.get()).toBe(1.2);
  });
});

describe('theme', () => {
  it.each([
    ['Dark', 'system'],
    ['', 'system'],
    ['System', 'system'],
    [null, 'system'],
    ['light', 'light'],
    ['dark', 'dark'],
  ])('a stored %j reads as %j', async (stored, expected) => {
    if (stored !== null) localStorage.setItem('tv.theme', stored);
    const { themeStore }: ThemeModule = await import('./theme');
    expect(themeStore.get()).toBe(expected);
  });

  it('"system" removes the key, follows a dark system and hands the shell the preference itself', async () => {
    const shell = installFakeShell();
    const scheme = systemScheme(true);
    localStorage.setItem('tv.theme', 'light');
    const { themeStore, resolveTheme }: ThemeModule = await import('./theme');
    themeStore.init();
    expect(document.documentElement.dataset.theme).toBe('light');
    await settle(shell, 'set_appearance', 1);
    expect(shell.commands('set_appearance')[0]?.args).toEqual({ mode: 'light' });

    themeStore.set('system');
    expect(localStorage.getItem('tv.theme')).toBeNull();
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(document.documentElement.style.colorScheme).toBe('dark');
    await settle(shell, 'set_appearance', 2);
    expect(shell.commands('set_appearance')[1]?.args).toEqual({ mode: 'system' });

    // The system turning light is followed while the preference is "system", and only then.
    const announced = vi.fn();
    themeStore.subscribe(announced);
    scheme.set(false);
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(announced).toHaveBeenCalledTimes(1);
    themeStore.set('dark');
    expect(localStorage.getItem('tv.theme')).toBe('dark');
    scheme.set(true);
    scheme.set(false);
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(resolveTheme('system')).toBe('light');
    expect(announced).toHaveBeenCalledTimes(2);
  });

  it('without media queries the system counts as light; a browser sends nothing to a shell', async () => {
    vi.stubGlobal('matchMedia', undefined);
    const { themeStore, resolveTheme }: ThemeModule = await import('./theme');
    themeStore.init();
    expect(resolveTheme()).toBe('light');
    expect(document.documentElement.dataset.theme).toBe('light');
  });
});
