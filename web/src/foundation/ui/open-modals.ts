// The modal dialogs open now, in the order they opened: the last one is on top
// and holds the page (everything outside it is inert), so what must stay in
// reach while it is open, the toasts, goes inside it, and window keys that would
// act behind it wait.
import { createStore } from '../store';

const open = createStore<readonly HTMLDialogElement[]>([]);

export const openModals = {
  get: open.get,
  subscribe: open.subscribe,
  add(dialog: HTMLDialogElement): void {
    open.set((list) => [...list.filter((item) => item !== dialog), dialog]);
  },
  remove(dialog: HTMLDialogElement): void {
    open.set((list) => (list.includes(dialog) ? list.filter((item) => item !== dialog) : list));
  },
};

/** The modal dialog on top, or null when none is open. */
export function topModal(): HTMLDialogElement | null {
  const list = open.get();
  return list[list.length - 1] ?? null;
}
