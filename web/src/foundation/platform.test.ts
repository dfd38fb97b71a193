import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../shell/testing/fake-shell';

type Bridge = typeof import('./platform');

const FAKE_PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);

interface CanvasRecord {
  font: string;
  texts: [string, number, number][];
}

/** jsdom has no canvas: record what the badge renderer draws and hand back a fixed PNG. */
function fakeCanvas(): CanvasRecord {
  const record: CanvasRecord = { font: '', texts: [] };
  const context = {
    fillStyle: '',
    textAlign: '',
    textBaseline: '',
    set font(value: string) {
      record.font = value;
    },
    beginPath() {},
    arc() {},
    fill() {},
    fillText(text: string, x: number, y: number) {
      record.texts.push([text, x, y]);
    },
  };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(
    context as unknown as CanvasRenderingContext2D,
  );
  // jsdom's Blob cannot be read back; the renderer only needs arrayBuffer().
  const png = { type: 'image/png', arrayBuffer: async () => FAKE_PNG.slice().buffer } as unknown as Blob;
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((callback) => callback(png));
  return record;
}

async function loadBridge(options: { shell: boolean; platform?: string; userAgent?: string }) {
  vi.resetModules();
  vi.spyOn(Navigator.prototype, 'platform', 'get').mockReturnValue(options.platform ?? 'Linux x86_64');
  if (options.userAgent) vi.spyOn(Navigator.prototype, 'userAgent', 'get').mockReturnValue(options.userAgent);
  const shell = options.shell ? installFakeShell(options.platform === 'Win32' ? 'windows' : 'linux') : null;
  const bridge: Bridge = await import('./platform');
  return { bridge, shell };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('inside the shell', () => {
  let bridge: Bridge;
  let shell: FakeShell;

  beforeEach(async () => {
    ({ bridge, shell } = (await loadBridge({ shell: true })) as { bridge: Bridge; shell: FakeShell });
  });

  it('reports the desktop platform', () => {
    expect(bridge.isDesktop).toBe(true);
    expect(bridge.appPlatform).toBe('desktop');
    expect(bridge.IS_WINDOWS).toBe(false);
  });

  it.each([
    [3, 3],
    [2.7, 2],
    [-5, 0],
    [-0.5, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 4_294_967_295],
    [2 ** 40, 4_294_967_295],
  ])('syncTray(%d) sends the count %d', async (count, sent) => {
    await bridge.syncTray(count, [{ id: 5, name: 'General', unread: 2 }]);
    expect(shell.commands('sync_tray').map((call) => call.args)).toEqual([
      { count: sent, groups: [{ id: 5, name: 'General', unread: 2 }], paused: false },
    ]);
  });

  it('syncTray sends group counts within range too, passes paused, and swallows a refusal', async () => {
    shell.handle('sync_tray', () => {
      throw 'invalid args `groups` for command `sync_tray`: ...';
    });
    await expect(
      bridge.syncTray(1, [{ id: 9, name: 'Events', unread: 1.5 }, { id: 10, name: 'x', unread: -1 }], true),
    ).resolves.toBeUndefined();
    expect(shell.commands('sync_tray')[0]?.args).toEqual({
      count: 1,
      groups: [
        { id: 9, name: 'Events', unread: 1 },
        { id: 10, name: 'x', unread: 0 },
      ],
      paused: true,
    });
  });

  it('draws no badge off Windows', async () => {
    fakeCanvas();
    await bridge.syncTray(4, []);
    await settle();
    expect(shell.commands('set_taskbar_badge')).toEqual([]);
  });

  it('listeners receive the event payload; a failed listen gives a do-nothing unlisten', async () => {
    const chats: number[] = [];
    let quits = 0;
    await bridge.onOpenChat((id) => chats.push(id));
    await bridge.onQuitRequested(() => quits++);
    shell.fire('open-chat', 12);
    shell.fire('quit-requested', null);
    expect(chats).toEqual([12]);
    expect(quits).toBe(1);

    shell.handle('plugin:event|listen', () => {
      throw 'Command plugin:event|listen not allowed by ACL';
    });
    const stop = await bridge.onPauseAlerts(() => {});
    expect(stop).toBeTypeOf('function');
    expect(() => stop()).not.toThrow();
  });

  it('opens only safe external addresses, in normal form, and passes the opener failure on', async () => {
    shell.handle('plugin:opener|open_url', () => null);
    await bridge.openExternal('HTTPS://Example.COM/x');
    await bridge.openExternal('javascript:alert(1)');
    expect(shell.commands('plugin:opener|open_url').map((call) => call.args)).toEqual([
      { url: 'https://example.com/x' },
    ]);
    shell.handle('plugin:opener|open_url', ({ args }) => {
      throw `Not allowed to open url ${String(args?.url)}`;
    });
    await expect(bridge.openExternal('mailto:a@example.com')).rejects.toBe(
      'Not allowed to open url mailto:a@example.com',
    );
  });

  it('start at login: the answer, null on failure, and enable/disable', async () => {
    shell.handle('plugin:autostart|is_enabled', () => true);
    shell.handle('plugin:autostart|enable', () => null);
    shell.handle('plugin:autostart|disable', () => null);
    await expect(bridge.getAutostart()).resolves.toBe(true);
    await expect(bridge.setAutostart(false)).resolves.toBe(false);
    await expect(bridge.setAutostart(true)).resolves.toBe(true);
    expect(shell.calls.map((call) => call.cmd)).toEqual([
      'plugin:autostart|is_enabled',
      'plugin:autostart|disable',
      'plugin:autostart|enable',
    ]);
    shell.handle('plugin:autostart|is_enabled', () => {
      throw 'registry unavailable';
    });
    shell.handle('plugin:autostart|enable', () => {
      throw 'registry unavailable';
    });
    await expect(bridge.getAutostart()).resolves.toBeNull();
    await expect(bridge.setAutostart(true)).rejects.toBe('registry unavailable');
  });

  it('sends pending state and quit; only quit passes its failure on', async () => {
    await bridge.setSendsPending(true);
    await bridge.quitApp();
    expect(shell.calls.map((call) => [call.cmd, call.args])).toEqual([
      ['set_sends_pending', { pending: true }],
      ['quit_app', {}],
    ]);
    shell.handle('set_sends_pending', () => {
      throw 'no';
    });
    shell.handle('quit_app', () => {
      throw 'no';
    });
    await expect(bridge.setSendsPending(false)).resolves.toBeUndefined();
    await expect(bridge.quitApp()).rejects.toBe('no');
  });

  it('notifications go through the shell, whose permission is the system’s', async () => {
    shell.handle('plugin:notification|notify', () => null);
    await bridge.showDesktopNotification('Ann in General', 'Hello');
    expect(shell.commands('plugin:notification|notify')[0]?.args).toEqual({
      options: { title: 'Ann in General', body: 'Hello' },
    });
    await expect(bridge.getNotificationPermission()).resolves.toBe('system');
    await expect(bridge.requestNotificationPermission()).resolves.toBe('system');
    shell.handle('plugin:notification|notify', () => {
      throw 'no notification daemon';
    });
    await expect(bridge.showDesktopNotification('a', 'b')).resolves.toBeUndefined();
  });

  it('platformFetch goes through the shell HTTP client and streams the body', async () => {
    shell.handle('plugin:http|fetch', ({ args }) => {
      expect(args).toEqual({
        method: 'GET',
        url: 'http://127.0.0.1:8787/api/users',
        headers: [['accept', 'application/json']],
      });
      return 1;
    });
    shell.handle('plugin:http|fetch_send', () => ({
      status: 200,
      statusText: 'OK',
      url: 'http://127.0.0.1:8787/api/users',
      headers: [['content-type', 'application/json']],
      bodyRid: 2,
    }));
    const chunks = [new TextEncoder().encode('{"data":'), new TextEncoder().encode('1}')];
    shell.handle('plugin:http|fetch_read_body', () => chunks.shift() ?? null);
    const response = await bridge.platformFetch('http://127.0.0.1:8787/api/users', {
      headers: { Accept: 'application/json' },
    });
    expect(response.status).toBe(200);
    expect(response.url).toBe('http://127.0.0.1:8787/api/users');
    expect(response.headers.get('Content-Type')).toBe('application/json');
    await expect(response.json()).resolves.toEqual({ data: 1 });
  });

  it('platformFetch: an abort while waiting for the answer cancels the request with the abort error', async () => {
    shell.handle('plugin:http|fetch', () => 3);
    shell.handle('plugin:http|fetch_send', () => new Promise(() => {}));
    shell.handle('plugin:http|fetch_cancel', () => null);
    const controller = new AbortController();
    const pending = bridge.platformFetch('http://127.0.0.1:8787/api/users', { signal: controller.signal });
    await vi.waitFor(() => expect(shell.commands('plugin:http|fetch_send')).toHaveLength(1), { timeout: 1000 });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    await vi.waitFor(() => expect(shell.commands('plugin:http|fetch_cancel')).toHaveLength(1), { timeout: 1000 });
    expect(shell.commands('plugin:http|fetch_cancel')[0]?.args).toEqual({ rid: 3 });
  });

  it('platformFetch sends a body as bytes and a refused address rejects', async () => {
    shell.handle('plugin:http|fetch', ({ bytes, extra }) => {
      expect(new TextDecoder().decode(bytes!)).toBe('{"a":1}');
      throw `url not allowed on the configured scope: ${String(extra?.url)}`;
    });
    await expect(
      bridge.platformFetch('https://evil.example/', { method: 'post', body: '{"a":1}' }),
    ).rejects.toBe('url not allowed on the configured scope: https://evil.example/');
    expect(shell.calls[0]?.extra).toMatchObject({ method: 'POST' });
  });
});

describe('inside the shell on Windows', () => {
  it('syncTray draws the badge and still sends sync_tray', async () => {
    const canvas = fakeCanvas();
    const { bridge, shell } = await loadBridge({ shell: true, platform: 'Win32' });
    expect(bridge.IS_WINDOWS).toBe(true);
    await bridge.syncTray(7, []);
    await vi.waitFor(() => expect(shell!.commands('set_taskbar_badge')).toHaveLength(1), { timeout: 1000 });
    expect(shell!.commands('set_taskbar_badge')[0]?.args).toEqual({ png: [...FAKE_PNG] });
    expect(canvas.font).toBe('bold 21px "Segoe UI", sans-serif');
    expect(canvas.texts).toEqual([['7', 16, 17]]);
    expect(shell!.commands('sync_tray')).toHaveLength(1);

    await bridge.syncTray(0, []);
    await vi.waitFor(() => expect(shell!.commands('set_taskbar_badge')).toHaveLength(2), { timeout: 1000 });
    expect(shell!.commands('set_taskbar_badge')[1]?.args).toEqual({ png: null });
  });

  it('microphone settings open the Windows page, or the macOS one on a Mac', async () => {
    let { bridge, shell } = await loadBridge({ shell: true, platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0)' });
    shell!.handle('plugin:opener|open_url', () => null);
    await bridge.openMicrophoneSettings();
    expect(shell!.commands('plugin:opener|open_url')[0]?.args).toEqual({ url: 'ms-settings:privacy-microphone' });

    ({ bridge, shell } = await loadBridge({ shell: true, platform: 'MacIntel', userAgent: 'Mozilla/5.0 (Macintosh)' }));
    shell!.handle('plugin:opener|open_url', () => null);
    await bridge.openMicrophoneSettings();
    expect(shell!.commands('plugin:opener|open_url')[0]?.args).toEqual({
      url: 'x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone',
    });
  });
});

describe('in a browser', () => {
  it('shell-only operations do nothing and touch no channel', async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal('fetch', fetchSpy);
    fakeCanvas();
    const { bridge } = await loadBridge({ shell: false, platform: 'Win32' });
    expect(bridge.isDesktop).toBe(false);
    expect(bridge.appPlatform).toBe('web');
    await bridge.syncTray(3, []);
    await bridge.setTaskbarBadge(3);
    await bridge.setSendsPending(true);
    await bridge.quitApp();
    await bridge.openMicrophoneSettings();
    await expect(bridge.getAutostart()).resolves.toBeNull();
    await expect(bridge.setAutostart(true)).resolves.toBe(false);
    const stops = await Promise.all([
      bridge.onOpenChat(() => {}),
      bridge.onPauseAlerts(() => {}),
      bridge.onQuitRequested(() => {}),
    ]);
    for (const stop of stops) expect(stop()).toBeUndefined();
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('platformFetch is the browser fetch', async () => {
    const fetchSpy = vi.fn(async () => new Response('ok'));
    vi.stubGlobal('fetch', fetchSpy);
    const { bridge } = await loadBridge({ shell: false });
    const response = await bridge.platformFetch('https://example.com/', { method: 'GET' });
    await expect(response.text()).resolves.toBe('ok');
    expect(fetchSpy).toHaveBeenCalledWith('https://example.com/', { method: 'GET' });
  });

  it('opens safe addresses in a new browsing context without opener or referrer', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const { bridge } = await loadBridge({ shell: false });
    await bridge.openExternal('tel:+44 20');
    await bridge.openExternal('javascript:void(0)');
    expect(open.mock.calls).toEqual([['tel:+44 20', '_blank', 'noopener,noreferrer']]);
  });

  it('notifications follow the browser permission, asking once when undecided', async () => {
    const shown: [string, NotificationOptions | undefined][] = [];
    class FakeNotification {
      static permission: NotificationPermission = 'default';
      static requestPermission = vi.fn(async () => {
        FakeNotification.permission = 'granted';
        return 'granted' as const;
      });
      constructor(title: string, options?: NotificationOptions) {
        shown.push([title, options]);
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    const { bridge } = await loadBridge({ shell: false });
    await expect(bridge.getNotificationPermission()).resolves.toBe('default');
    await bridge.showDesktopNotification('Title', 'Body');
    await bridge.showDesktopNotification('Again', 'Body');
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(1);
    expect(shown).toEqual([
      ['Title', { body: 'Body' }],
      ['Again', { body: 'Body' }],
    ]);

    FakeNotification.permission = 'denied';
    await bridge.showDesktopNotification('Denied', 'Body');
    expect(shown).toHaveLength(2);
  });

  it('permission queries say unsupported without notifications or when they throw', async () => {
    vi.stubGlobal('Notification', undefined);
    let { bridge } = await loadBridge({ shell: false });
    await expect(bridge.getNotificationPermission()).resolves.toBe('unsupported');
    await expect(bridge.requestNotificationPermission()).resolves.toBe('unsupported');

    vi.stubGlobal('Notification', {
      get permission(): string {
        throw new Error('blocked');
      },
      requestPermission: () => Promise.reject(new Error('blocked')),
    });
    ({ bridge } = await loadBridge({ shell: false }));
    await expect(bridge.getNotificationPermission()).resolves.toBe('unsupported');
    await expect(bridge.requestNotificationPermission()).resolves.toBe('unsupported');
  });
});
