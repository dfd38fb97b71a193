// The outbox list, indexed by group, with its subscribers. Every change goes
// through `setOutbox`, which also tells the shell when the outbox turns busy
// or idle, so that quitting asks first while something is on its way.
import { useSyncExternalStore } from 'react';
import { setSendsPending } from '../../foundation/platform';
import type { OutboxItem } from './types';

const EMPTY: readonly OutboxItem[] = [];

let items: readonly OutboxItem[] = EMPTY;
let byGroup = new Map<number, readonly OutboxItem[]>();
let reportedBusy = false;
const listeners = new Set<() => void>();

export function getOutbox(): readonly OutboxItem[] {
  return items;
}

export function findOutboxItem(id: string): OutboxItem | undefined {
  return items.find((item) => item.id === id);
}

/** True while anything is queued, uploading or sending; failed items wait for the member. */
export function outboxBusy(): boolean {
  return items.some((item) => item.status !== 'error');
}

export function subscribeOutbox(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function setOutbox(next: readonly OutboxItem[]): void {
  items = next;
  const index = new Map<number, OutboxItem[]>();
  for (const item of next) {
    const list = index.get(item.groupId);
    if (list) list.push(item);
    else index.set(item.groupId, [item]);
  }
  byGroup = index;
  // Persistence is one of the subscribers.
  for (const listener of [...listeners]) listener();
  const busy = outboxBusy();
  if (busy !== reportedBusy) {
    reportedBusy = busy;
    void setSendsPending(busy);
  }
}

export function patchOutboxItem(id: string, changes: Partial<OutboxItem>): void {
  if (!items.some((item) => item.id === id)) return;
  setOutbox(items.map((item) => (item.id === id ? { ...item, ...changes } : item)));
}

export function revokePreview(item: OutboxItem): void {
  if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
}

export function dropOutboxItem(id: string): void {
  const item = findOutboxItem(id);
  if (!item) return;
  revokePreview(item);
  setOutbox(items.filter((other) => other.id !== id));
}

/** The items of one group in list order; the same empty list when there are none. */
export function useOutbox(groupId: number): readonly OutboxItem[] {
  return useSyncExternalStore(
    subscribeOutbox,
    () => byGroup.get(groupId) ?? EMPTY,
    () => EMPTY,
  );
}

export function useAllOutbox(): readonly OutboxItem[] {
  return useSyncExternalStore(subscribeOutbox, getOutbox, () => EMPTY);
}
