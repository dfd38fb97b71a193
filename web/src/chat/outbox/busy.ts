// The shell is told each time the outbox turns busy or idle, so that quitting
// asks first while something is on its way. "Not busy" waits until the stored
// list has caught up: a quit or an update restart right after the last message
// went out must not leave it in the stored list, to be offered again as not
// sent at the next start.
import type { Persistence } from './persistence';
import type { OutboxList } from './store';

/** What the outbox tells the shell. */
export interface OutboxShell {
  setSendsPending(pending: boolean): Promise<void>;
}

/** Follows the list and tells the shell; returns the function that stops following. */
export function reportBusy(list: OutboxList, persistence: Persistence, shell: OutboxShell): () => void {
  // The outbox as last seen, and what the shell was last told.
  let busy = false;
  let told = false;
  // The write that the latest turn to idle waits for.
  let settling: Promise<void> | null = null;

  return list.subscribe(() => {
    const now = list.busy();
    if (now === busy) return;
    busy = now;
    if (busy) {
      settling = null;
      if (!told) {
        told = true;
        void shell.setSendsPending(true);
      }
      return;
    }
    const flushed = persistence.flush();
    settling = flushed;
    void flushed.then(() => {
      if (settling !== flushed || !told) return;
      settling = null;
      told = false;
      void shell.setSendsPending(false);
    });
  });
}
