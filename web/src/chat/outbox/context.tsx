// The page's one outbox, given to the tree by its owner; components read the
// list and reach the operations through these hooks.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { Outbox } from './outbox';
import { EMPTY_OUTBOX } from './store';
import type { OutboxItem, QuitReason } from './types';

const OutboxContext = createContext<Outbox | null>(null);

export function OutboxProvider({ outbox, children }: { outbox: Outbox; children: ReactNode }) {
  return <OutboxContext value={outbox}>{children}</OutboxContext>;
}

/** The outbox's operations: sending, retrying, removing, freezing, the quit question and "Log out". */
export function useOutboxActions(): Outbox {
  const outbox = useContext(OutboxContext);
  if (!outbox) throw new Error('useOutboxActions needs an OutboxProvider above it.');
  return outbox;
}

/** The items of one group in list order; the same empty list when there are none. */
export function useOutbox(groupId: number): readonly OutboxItem[] {
  const outbox = useOutboxActions();
  return useSyncExternalStore(
    outbox.subscribe,
    () => outbox.forGroup(groupId),
    () => EMPTY_OUTBOX,
  );
}

export function useAllOutbox(): readonly OutboxItem[] {
  const outbox = useOutboxActions();
  return useSyncExternalStore(outbox.subscribe, outbox.get, () => EMPTY_OUTBOX);
}

/** The reason of the open quit question, or null. */
export function usePendingSendsQuestion(): QuitReason | null {
  const { pendingQuestion } = useOutboxActions();
  return useSyncExternalStore(pendingQuestion.subscribe, pendingQuestion.get, () => null);
}
