import { describe, expect, it, vi } from 'vitest';
import type { DownloadEvent } from '../../shell/updater';
import { createUpdateHandle, type InstallServices, type ShellUpdate } from './update-handle';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A shell update whose download sends the given events, and the outbox and restart it meets. */
function fixture({
  events = [{ event: 'Started', data: { contentLength: 100 } }, { event: 'Progress', data: { chunkLength: 40 } }, { event: 'Progress', data: { chunkLength: 60 } }, { event: 'Finished' }] as DownloadEvent[],
  confirm = [true] as boolean[],
} = {}) {
  const log: string[] = [];
  const update: ShellUpdate & { download: ReturnType<typeof vi.fn>; install: ReturnType<typeof vi.fn> } = {
    version: '0.5.2',
    download: vi.fn(async (onEvent: (event: DownloadEvent) => void) => {
      log.push('download');
      for (const event of events) onEvent(event);
    }),
    install: vi.fn(async () => {
      log.push('install');
    }),
  };
  const answers = [...confirm];
  const services: InstallServices & { relaunch: ReturnType<typeof vi.fn> } = {
    loadOutbox: async () => ({
      freeze: (frozen: boolean) => log.push(frozen ? 'freeze' : 'thaw'),
      confirmPendingSends: async (reason) => {
        log.push(`confirm ${reason}`);
        return answers.shift() ?? true;
      },
    }),
    relaunch: vi.fn(async () => {
      log.push('relaunch');
    }),
  };
  const reported = { installing: [] as boolean[], progress: [] as (number | null)[], error: [] as (string | null)[] };
  const handle = createUpdateHandle(update, {
    installing: (value) => reported.installing.push(value),
    progress: (value) => reported.progress.push(value),
    error: (value) => reported.error.push(value),
  }, services);
  return { handle, update, services, log, reported };
}

describe('installing an update', () => {
  it('downloads with progress, freezes the outbox, asks, installs and restarts', async () => {
    const { handle, log, reported } = fixture();
    await handle.install();
    expect(log).toEqual(['download', 'freeze', 'confirm update', 'install', 'relaunch']);
    expect(reported.progress).toEqual([0.4, 1, 1]);
    expect(reported.installing).toEqual([true]);
    expect(reported.error).toEqual([null]);
  });

  it('without a content length reports no progress until the download has finished', async () => {
    const { handle, reported } = fixture({
      events: [{ event: 'Started', data: { contentLength: null } }, { event: 'Progress', data: { chunkLength: 500 } }, { event: 'Finished' }],
    });
    await handle.install();
    expect(reported.progress).toEqual([1]);
  });

  it('declining thaws the outbox and keeps the download: the next press goes straight to the question', async () => {
    const { handle, update, log, reported } = fixture({ confirm: [false, true] });
    await handle.install();
    expect(log).toEqual(['download', 'freeze', 'confirm update', 'thaw']);
    expect(reported.installing).toEqual([true, false]);
    expect(reported.progress.at(-1)).toBeNull();
    log.length = 0;
    await handle.install();
    expect(update.download).toHaveBeenCalledTimes(1);
    expect(log).toEqual(['freeze', 'confirm update', 'install', 'relaunch']);
  });

  it('a second press joins the install that runs, also from another handle', async () => {
    const gate = deferred<void>();
    const first = fixture();
    first.update.download.mockImplementation(async () => {
      await gate.promise;
    });
    const other = fixture();
    const a = first.handle.install();
    const b = first.handle.install();
    const c = other.handle.install();
    expect(b).toBe(a);
    expect(c).toBe(a);
    gate.resolve();
    await a;
    expect(first.update.download).toHaveBeenCalledTimes(1);
    expect(other.update.download).not.toHaveBeenCalled();
    // Once settled, a press starts afresh.
    await other.handle.install();
    expect(other.update.download).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the download', 'download', 'the update does not match its signature'],
    ['the install', 'install', 'the update could not be written'],
  ] as const)('a failure of %s thaws the outbox and reports its text', async (_what, step, text) => {
    const { handle, update, log, reported } = fixture();
    update[step].mockRejectedValueOnce(step === 'download' ? text : new Error(text));
    await handle.install();
    expect(log.at(-1)).toBe('thaw');
    expect(reported.error.at(-1)).toBe(text);
    expect(reported.installing.at(-1)).toBe(false);
    // A failed download is fetched again in full; a failed install reuses the download.
    await handle.install();
    expect(update.download).toHaveBeenCalledTimes(step === 'download' ? 2 : 1);
    expect(update.install).toHaveBeenCalledTimes(step === 'download' ? 1 : 2);
  });

  it('after a failed restart the next press only restarts', async () => {
    const { handle, update, services, reported } = fixture();
    services.relaunch.mockRejectedValueOnce('no restart');
    await handle.install();
    expect(reported.error.at(-1)).toBe('no restart');
    await handle.install();
    expect(update.install).toHaveBeenCalledTimes(1);
    expect(services.relaunch).toHaveBeenCalledTimes(2);
  });
});
