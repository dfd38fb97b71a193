// The outbox list, indexed by group, with its subscribers. Every change goes
// through `set`; persistence and the shell's busy state follow it.
import { createStore, type Listener } from '../../foundation/store';
import type { OutboxItem } from './types';

/** The one empty list, so that a group without items keeps the same value between renders. */
export const EMPTY_OUTBOX: readonly OutboxItem[] = [];

export interface OutboxList {
  get(): readonly OutboxItem[];
  /** The items of one group in list order; the same empty list when there are none. */
  forGroup(groupId: number): readonly OutboxItem[];
  find(id: string): OutboxItem | undefined;
  /** True while anything is queued, uploading or sending; failed items wait for the member. */
  busy(): boolean;
  subscribe(listener: Listener): () => void;
  set(next: readonly OutboxItem[]): void;
  patch(id: string, changes: Partial<OutboxItem>): void;
  /** Takes the item out and revokes its preview. */
  drop(id: string): void;
}

interface OutboxState {
  items: readonly OutboxItem[];
  byGroup: ReadonlyMap<number, readonly OutboxItem[]>;
}

export function revokePreview(item: OutboxItem): void {
  if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
}

export function createOutboxList(): OutboxList {
  const state = createStore<OutboxState>({ items: EMPTY_OUTBOX, byGroup: new Map() });
  const get = () => state.get().items;
  const find = (id: string) => get().find((item) => item.id === id);

  function set(next: readonly OutboxItem[]): void {
    const byGroup = new Map<number, OutboxItem[]>();
    for (const item of next) {
      const list = byGroup.get(item.groupId);
      if (list) list.push(item);
      else byGroup.set(item.groupId, [item]);
    }
    state.set({ items: next, byGroup });
  }

  return {
    get,
    forGroup: (groupId) => state.get().byGroup.get(groupId) ?? EMPTY_OUTBOX,
    find,
    busy: () => get().some((item) => item.status !== 'error'),
    subscribe: state.subscribe,
    set,
    patch(id, changes) {
      if (!find(id)) return;
      set(get().map((item) => (item.id === id ? { ...item, ...changes } : item)));
    },
    drop(id) {
      const item = find(id);
      if (!item) return;
      revokePreview(item);
      set(get().filter((other) => other.id !== id));
    },
  };
}
