// The outbox follows the signed-in account: a change of account stops the
// old account's work, empties the list and brings back the new account's.
import { sessionStore, type Session } from '../../foundation/session';
import { nextGeneration } from './generation';
import { quietly, restoreOutbox, switchAccount } from './persistence';
import { getOutbox, revokePreview, setOutbox } from './store';

function signedInEmail(session: Session): string | null {
  return session.token && session.email ? session.email.toLowerCase() : null;
}

let current: string | null = null;
let started = false;

function follow(): void {
  const next = signedInEmail(sessionStore.get());
  if (next === current) return;
  current = next;
  switchAccount(next);
  nextGeneration();
  for (const item of getOutbox()) revokePreview(item);
  quietly(() => setOutbox([]));
  if (next !== null) void restoreOutbox(next);
}

/** Starts following the session; at start-up a signed-in account's list is restored. */
export function startOutboxAccount(): void {
  if (started) return;
  started = true;
  sessionStore.subscribe(follow);
  follow();
}
