// The outbox list, indexed by group, with its subscribers. Every change goes
// through `setOutbox`; persistence and the shell's busy state follow it.
import { useSyncExternalStore } from 'react';
import { createStore, type Listener } from '../../foundation/store';
import type { OutboxItem } from './types';

const EMPTY: readonly OutboxItem[] = [];

interface OutboxState {
  items: readonly OutboxItem[];
  byGroup: ReadonlyMap<number, readonly OutboxItem[]>;
}

const state = createStore<OutboxState>({ items: EMPTY, byGroup: new Map() });

export function getOutbox(): readonly OutboxItem[] {
  return state.get().items;
}

export function findOutboxItem(id: string): OutboxItem | undefined {
  return getOutbox().find((item) => item.id === id);
}

/** True while anything is queued, uploading or sending; failed items wait for the member. */
export function outboxBusy(): boolean {
  return getOutbox().some((item) => item.status !== 'error');
}

export function subscribeOutbox(listener: Listener): () => void {
  return state.subscribe(listener);
}

export function setOutbox(next: readonly OutboxItem[]): void {
  const byGroup = new Map<number, OutboxItem[]>();
  for (const item of next) {
    const list = byGroup.get(item.groupId);
    if (list) list.push(item);
    else byGroup.set(item.groupId, [item]);
  }
  state.set({ items: next, byGroup });
}

export function patchOutboxItem(id: string, changes: Partial<OutboxItem>): void {
  if (!findOutboxItem(id)) return;
  setOutbox(getOutbox().map((item) => (item.id === id ? { ...item, ...changes } : item)));
}

export function revokePreview(item: OutboxItem): void {
  if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
}

export function dropOutboxItem(id: string): void {
  const item = findOutboxItem(id);
  if (!item) return;
  revokePreview(item);
  setOutbox(getOutbox().filter((other) => other.id !== id));
}

/** The items of one group in list order; the same empty list when there are none. */
export function useOutbox(groupId: number): readonly OutboxItem[] {
  return useSyncExternalStore(
    state.subscribe,
    () => state.get().byGroup.get(groupId) ?? EMPTY,
    () => EMPTY,
  );
}

export function useAllOutbox(): readonly OutboxItem[] {
  return useSyncExternalStore(state.subscribe, getOutbox, () => EMPTY);
}
