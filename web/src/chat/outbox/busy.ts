// The shell is told each time the outbox turns busy or idle, so that quitting
// asks first while something is on its way. "Not busy" waits until the stored
// list has caught up: a quit or an update restart right after the last message
// went out must not leave it in the stored list, to be offered again as not
// sent at the next start.
import { setSendsPending } from '../../foundation/platform';
import { flushOutbox } from './persistence';
import { outboxBusy, subscribeOutbox } from './store';

// The outbox as last seen, and what the shell was last told.
let busy = false;
let told = false;
// The write that the latest turn to idle waits for.
let settling: Promise<void> | null = null;

function follow(): void {
  const now = outboxBusy();
  if (now === busy) return;
  busy = now;
  if (busy) {
    settling = null;
    if (!told) {
      told = true;
      void setSendsPending(true);
    }
    return;
  }
  const flushed = flushOutbox();
  settling = flushed;
  void flushed.then(() => {
    if (settling !== flushed || !told) return;
    settling = null;
    told = false;
    void setSendsPending(false);
  });
}

let started = false;

/** Follows the list from now on. */
export function startBusyReport(): void {
  if (started) return;
  started = true;
  subscribeOutbox(follow);
}
