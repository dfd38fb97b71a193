// Signing out is clearing the session: everything that must leave with the
// account (caches, drafts, realtime) listens to the session store. A sign-out
// that the member asks for also takes the account's unsent messages off this
// computer; one that an expired session forces keeps them for the next
// sign-in, and does not come through here.
import { useCallback } from 'react';
import { useOutboxActions, type Outbox } from '../../chat/outbox';
import { sessionStore } from '../../foundation/session';

export function signOut(outbox: Pick<Outbox, 'discardOutbox'>): void {
  void outbox.discardOutbox(sessionStore.get().email);
  sessionStore.clear();
}

/** The member's own sign-out, with the page's outbox. */
export function useSignOut(): () => void {
  const outbox = useOutboxActions();
  return useCallback(() => signOut(outbox), [outbox]);
}
