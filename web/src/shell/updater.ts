// The shell's self-updater. `check` asks the update service; a newer version comes
// back as an `Update`, whose download reports its progress through an event of its
// own and is verified by the shell against the program's update key before it can
// be installed.
import { invoke } from './core';
import { listen, type ShellEvent } from './event';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

interface CheckAnswer {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  notes: string;
}

// How long a download's last events may trail its answer.
const LAST_EVENT_WAIT_MS = 2000;

let channelCount = 0;

export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly notes: string;

  constructor(answer: CheckAnswer) {
    this.rid = answer.rid;
    this.currentVersion = answer.currentVersion;
    this.version = answer.version;
    this.date = answer.date;
    this.notes = answer.notes;
  }

  /** Downloads and verifies the update; fails with the shell's reason when it does not verify. */
  async download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withEvents('plugin:updater|download', onEvent);
  }

  /** Installs a downloaded update over the program; the program restarts through `relaunch`. */
  async install(): Promise<void> {
    await invoke('plugin:updater|install', { rid: this.rid });
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withEvents('plugin:updater|download_and_install', onEvent);
  }

  private async withEvents(cmd: string, onEvent?: (event: DownloadEvent) => void): Promise<void> {
    if (!onEvent) {
      await invoke(cmd, { rid: this.rid });
      return;
    }
    const channel = `updater://download/${this.rid}/${++channelCount}`;
    let finished: () => void = () => {};
    const finishedSeen = new Promise<void>((resolve) => (finished = resolve));
    const stop = await listen<DownloadEvent>(channel, (message: ShellEvent<DownloadEvent>) => {
      onEvent(message.payload);
      if (message.payload.event === 'Finished') finished();
    });
    try {
      await invoke(cmd, { rid: this.rid, onEvent: channel });
      // The events travel beside the answer: let the last ones arrive before stopping.
      await Promise.race([finishedSeen, new Promise((resolve) => setTimeout(resolve, LAST_EVENT_WAIT_MS))]);
    } finally {
      stop();
    }
  }
}

/** Resolves to the offered update, or null when the program is current. */
export async function check(): Promise<Update | null> {
  const answer = await invoke<CheckAnswer | null>('plugin:updater|check');
  return answer ? new Update(answer) : null;
}
