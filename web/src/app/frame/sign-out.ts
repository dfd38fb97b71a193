// Signing out is clearing the session: everything that must leave with the
// account (caches, drafts, outbox, realtime) listens to the session store.
import { sessionStore } from '../../foundation/session';

export function signOut(): void {
  sessionStore.clear();
}
