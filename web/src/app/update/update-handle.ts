// One update that a check found, and the one install that may run in the page.
// The banner and the About page may hold different handles for the same
// update; a second press anywhere joins the install that is already running.
import type { DownloadEvent } from '../../shell/updater';

export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

/** What the handle needs of the shell's update object. */
export interface ShellUpdate {
  readonly version: string;
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
}

export interface UpdateCallbacks {
  installing(value: boolean): void;
  progress(fraction: number | null): void;
  error(text: string | null): void;
}

/** The outbox's pause and question, loaded only when an install begins. */
export interface OutboxGuard {
  freeze(frozen: boolean): void;
  confirmPendingSends(reason: 'update'): Promise<boolean>;
}

export interface InstallServices {
  loadOutbox(): Promise<OutboxGuard>;
  relaunch(): Promise<void>;
}

export interface UpdateHandle {
  readonly version: string;
  install(): Promise<void>;
}

let installInFlight: Promise<void> | null = null;

/** The text of a failure: its message, or the failure itself when it is no error object. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

export function createUpdateHandle(
  update: ShellUpdate,
  callbacks: UpdateCallbacks,
  services: InstallServices,
): UpdateHandle {
  let downloaded = false;
  let installed = false;

  async function download(): Promise<void> {
    let total = 0;
    let received = 0;
    await update.download((event) => {
      if (event.event === 'Started') {
        total = event.data.contentLength ?? 0;
      } else if (event.event === 'Progress') {
        received += event.data.chunkLength;
        if (total > 0) callbacks.progress(Math.min(1, received / total));
      } else if (event.event === 'Finished') {
        callbacks.progress(1);
      }
    });
    downloaded = true;
  }

  async function run(): Promise<void> {
    let outbox: OutboxGuard | null = null;
    try {
      outbox = await services.loadOutbox();
      callbacks.installing(true);
      callbacks.error(null);
      if (installed) {
        await services.relaunch();
        return;
      }
      if (!downloaded) await download();
      outbox.freeze(true);
      const go = await outbox.confirmPendingSends('update');
      if (!go) {
        outbox.freeze(false);
        callbacks.installing(false);
        callbacks.progress(null);
        return;
      }
      await update.install();
      installed = true;
      await services.relaunch();
    } catch (failure) {
      outbox?.freeze(false);
      callbacks.error(failureText(failure));
      callbacks.installing(false);
    }
  }

  return {
    version: update.version,
    install(): Promise<void> {
      if (installInFlight) return installInFlight;
      const running = run().finally(() => {
        if (installInFlight === running) installInFlight = null;
      });
      installInFlight = running;
      return running;
    },
  };
}
