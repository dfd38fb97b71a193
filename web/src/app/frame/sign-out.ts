// Signing out is clearing the session: everything that must leave with the
// account (caches, drafts, realtime) listens to the session store. A sign-out
// that the member asks for also takes the account's unsent messages off this
// computer; one that an expired session forces keeps them for the next
// sign-in, and does not come through here.
import { discardOutbox } from '../../chat/outbox';
import { sessionStore } from '../../foundation/session';

export function signOut(): void {
  void discardOutbox(sessionStore.get().email);
  sessionStore.clear();
}
