// The outbox follows the signed-in account: a change of account stops the
// old account's work, empties the list and brings back the new account's.
import type { Listener } from '../../foundation/store';
import type { Session } from '../../foundation/session';
import type { Generation } from './generation';
import type { Persistence } from './persistence';
import { revokePreview, type OutboxList } from './store';

/** What the outbox needs of the session store. */
export interface OutboxSession {
  get(): Session;
  subscribe(listener: Listener): () => void;
}

function signedInEmail(session: Session): string | null {
  return session.token && session.email ? session.email.toLowerCase() : null;
}

export interface AccountFollow {
  /** Follows the session from now on; a signed-in account's list is restored at once. */
  start(): void;
  /** Lets go of the account as a sign-out that nobody asked for would, and stops following. */
  stop(): void;
}

export function createAccountFollow(
  session: OutboxSession,
  list: OutboxList,
  persistence: Persistence,
  generation: Generation,
): AccountFollow {
  let current: string | null = null;
  let unsubscribe: (() => void) | null = null;

  function switchTo(next: string | null): void {
    if (next === current) return;
    current = next;
    persistence.switchAccount(next);
    generation.next();
    for (const item of list.get()) revokePreview(item);
    persistence.quietly(() => list.set([]));
    if (next !== null) void persistence.restore(next);
  }

  const follow = () => switchTo(signedInEmail(session.get()));

  return {
    start() {
      if (unsubscribe) return;
      unsubscribe = session.subscribe(follow);
      follow();
    },
    stop() {
      if (!unsubscribe) return;
      switchTo(null);
      unsubscribe();
      unsubscribe = null;
    },
  };
}
