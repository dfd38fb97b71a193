import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from './testing/fake-shell';

let shell: FakeShell;
let core: typeof import('./core');
let events: typeof import('./event');
let owned: typeof import('./owned');

beforeEach(async () => {
  vi.resetModules();
  shell = installFakeShell();
  core = await import('./core');
  events = await import('./event');
  owned = await import('./owned');
});

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));


describe('invoke', () => {
  it('sends JSON arguments and resolves with the JSON answer', async () => {
    shell.handle('echo', ({ args }) => ({ got: args }));
    await expect(core.invoke('echo', { count: 3, groups: [] })).resolves.toEqual({
      got: { count: 3, groups: [] },
    });
    await expect(core.invoke('sync_tray', { count: 1, groups: [] })).resolves.toBeNull();
  });

  it('sends bytes raw with named values beside them, and reads a bytes answer', async () => {
    shell.handle('plugin:fs|write', ({ bytes, extra }) => {
      expect(extra).toEqual({ path: '/tmp/a b.png' });
      return bytes?.slice().reverse();
    });
    const answer = await core.invoke('plugin:fs|write', new Uint8Array([0, 1, 255]), {
      args: { path: '/tmp/a b.png' },
    });
    expect(answer).toEqual(new Uint8Array([255, 1, 0]));
  });

  it('rejects with the shell failure text as a plain string', async () => {
    shell.handle('sync_tray', () => {
      throw 'invalid args `count` for command `sync_tray`: invalid value: integer `-1`, expected u32';
    });
    await expect(core.invoke('sync_tray', { count: -1, groups: [] })).rejects.toBe(
      'invalid args `count` for command `sync_tray`: invalid value: integer `-1`, expected u32',
    );
    await expect(core.invoke('Sync_tray')).rejects.toBe('Command Sync_tray not found');
    await expect(core.invoke('plugin:dialog|open')).rejects.toBe(
      'Command plugin:dialog|open not allowed by ACL',
    );
  });

  it('turns a channel that cannot be reached into a string rejection', async () => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Load failed')));
    const failure = await core.invoke('quit_app').catch((error: unknown) => error);
    expect(typeof failure).toBe('string');
    expect(failure).toContain('Load failed');
  });
});

describe('events', () => {
  it('delivers payloads to listeners of that event only, until unlisten', async () => {
    const chats: unknown[] = [];
    const pauses: unknown[] = [];
    const stop = await events.listen<number>('open-chat', (message) => chats.push(message.payload));
    await events.listen<number>('pause-alerts', (message) => pauses.push(message.payload));
    shell.fire('open-chat', 42);
    shell.fire('pause-alerts', 8);
    expect(chats).toEqual([42]);
    expect(pauses).toEqual([8]);

    const [id] = shell.listenerIds('open-chat');
    stop();
    // The page drops events for a removed listener even if the shell still sends one.
    shell.fireTo('open-chat', id!, 43);
    await tick();
    expect(shell.listenerIds('open-chat')).toEqual([]);
    expect(shell.commands('plugin:event|unlisten').map((call) => call.args)).toEqual([
      { event: 'open-chat', eventId: id },
    ]);
    expect(chats).toEqual([42]);
  });

  it('ignores a message whose event name does not match the listener id', async () => {
    const seen: unknown[] = [];
    await events.listen('open-chat', (message) => seen.push(message.payload));
    const [id] = shell.listenerIds('open-chat');
    shell.fireTo('quit-requested', id!, null);
    window.__BRINDLEMOOR_IPC__?.dispatch('not json');
    expect(seen).toEqual([]);
  });

  it('keeps an event that arrives before the listen answer and hands it over', async () => {
    shell.handle('plugin:event|listen', ({ args }) => {
      // The shell registers and at once delivers, before the page has read the id.
      shell.fireTo(String(args?.event), 7, 'early');
      return 7;
    });
    const seen: unknown[] = [];
    await events.listen('deep-link://new-url', (message) => seen.push(message.payload));
    expect(seen).toEqual(['early']);
  });

  it('once delivers one event and then removes itself', async () => {
    const seen: unknown[] = [];
    await events.once('quit-requested', (message) => seen.push(message.payload));
    shell.fire('quit-requested', null);
    shell.fire('quit-requested', null);
    await tick();
    expect(seen).toEqual([null]);
    expect(shell.listenerIds('quit-requested')).toEqual([]);
  });

  it('emit reaches the page’s own listeners through the shell', async () => {
    const seen: unknown[] = [];
    await events.listen('tv-test', (message) => seen.push(message.payload));
    await events.emit('tv-test', { a: 1 });
    expect(seen).toEqual([{ a: 1 }]);
  });

  it('a listener whose owner is gone before registration finishes is removed at once', async () => {
    let answerListen!: () => void;
    const answered = new Promise<void>((resolve) => (answerListen = resolve));
    shell.handle('plugin:event|listen', async () => {
      await answered;
      return 99;
    });
    const seen: unknown[] = [];
    const release = owned.ownListener(events.listen('open-chat', (message) => seen.push(message.payload)));
    release(); // the effect was cleaned up while the listen was in flight
    answerListen();
    await tick();
    await tick();
    expect(shell.commands('plugin:event|unlisten').map((call) => call.args)).toEqual([
      { event: 'open-chat', eventId: 99 },
    ]);
    shell.fireTo('open-chat', 99, 1);
    expect(seen).toEqual([]);
  });

  it('an owned listener stays until its owner releases it', async () => {
    const seen: unknown[] = [];
    const release = owned.ownListener(events.listen('open-chat', (message) => seen.push(message.payload)));
    await tick();
    shell.fire('open-chat', 5);
    release();
    release();
    await tick();
    shell.fire('open-chat', 6);
    expect(seen).toEqual([5]);
    expect(shell.commands('plugin:event|unlisten')).toHaveLength(1);
  });
});

describe('streamFromPull', () => {
  it('reads chunks until the end, skipping empty ones', async () => {
    const chunks = [new Uint8Array([1, 2]), new Uint8Array(), new Uint8Array([3]), null];
    const stream = core.streamFromPull(async () => chunks.shift() ?? null);
    expect(new Uint8Array(await new Response(stream).arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
  });

  it('runs cancel when the reader gives up, and passes a pull failure on', async () => {
    let cancelled = 0;
    const stream = core.streamFromPull(
      async () => new Uint8Array([1]),
      () => void cancelled++,
    );
    const reader = stream.getReader();
    await reader.read();
    await reader.cancel();
    expect(cancelled).toBe(1);

    const failing = core.streamFromPull(() => Promise.reject('fetch_read_body failed'));
    await expect(failing.getReader().read()).rejects.toBe('fetch_read_body failed');
  });
});
