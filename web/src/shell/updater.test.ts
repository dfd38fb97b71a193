import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from './testing/fake-shell';
import type { DownloadEvent } from './updater';

const OFFER = { rid: 7, currentVersion: '0.5.1', version: '0.5.2', date: null, notes: 'Fixes' };

describe('updater', () => {
  let shell: FakeShell;
  beforeEach(() => {
    vi.resetModules();
    shell = installFakeShell();
  });
  afterEach(() => vi.unstubAllGlobals());

  it('answers null when current and an update otherwise', async () => {
    const { check } = await import('./updater');
    shell.handle('plugin:updater|check', () => null);
    expect(await check()).toBeNull();
    shell.handle('plugin:updater|check', () => OFFER);
    const update = await check();
    expect(update?.version).toBe('0.5.2');
    expect(update?.rid).toBe(7);
  });

  it('hands the download events over in order and stops listening afterwards', async () => {
    const { check } = await import('./updater');
    shell.handle('plugin:updater|check', () => OFFER);
    let channel = '';
    shell.handle('plugin:updater|download', ({ args }) => {
      channel = String(args?.onEvent);
      expect(args?.rid).toBe(7);
      shell.fire(channel, { event: 'Started', data: { contentLength: 30 } });
      shell.fire(channel, { event: 'Progress', data: { chunkLength: 10 } });
      shell.fire(channel, { event: 'Progress', data: { chunkLength: 20 } });
      // The answer may overtake the last event.
      setTimeout(() => shell.fire(channel, { event: 'Finished' }), 20);
      return null;
    });
    const events: DownloadEvent[] = [];
    await (await check())!.download((event) => events.push(event));
    expect(events).toEqual([
      { event: 'Started', data: { contentLength: 30 } },
      { event: 'Progress', data: { chunkLength: 10 } },
      { event: 'Progress', data: { chunkLength: 20 } },
      { event: 'Finished' },
    ]);
    await vi.waitFor(() => expect(shell.listenerIds(channel)).toEqual([]));
  });

  it('passes the shell refusal on and still stops listening', async () => {
    const { check } = await import('./updater');
    shell.handle('plugin:updater|check', () => OFFER);
    let channel = '';
    shell.handle('plugin:updater|download_and_install', ({ args }) => {
      channel = String(args?.onEvent);
      throw 'the update does not match its signature';
    });
    const update = (await check())!;
    await expect(update.downloadAndInstall(() => {})).rejects.toBe('the update does not match its signature');
    await vi.waitFor(() => expect(shell.listenerIds(channel)).toEqual([]));
  });
});
