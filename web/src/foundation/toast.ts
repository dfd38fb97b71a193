// Short messages at the bottom of the window. The list lives in this module for
// the life of the page; `ToastHost` shows it.
import { createStore } from './store';

export type ToastKind = 'error' | 'info' | 'success';

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
  action?: ToastAction;
}

export interface ToastOptions {
  action?: ToastAction;
}

export const TOAST_MS = 5_000;
export const SUCCESS_TOAST_MS = 3_000;
// A toast that offers something to do stays long enough to reach for it.
export const ACTION_TOAST_MS = 8_000;

const toasts = createStore<readonly Toast[]>([]);
let lastId = 0;

export const getToasts = toasts.get;
export const subscribeToasts = toasts.subscribe;

export function dismissToast(id: number): void {
  if (!toasts.get().some((item) => item.id === id)) return;
  toasts.set((list) => list.filter((item) => item.id !== id));
}

export function pushToast(kind: ToastKind, message: string, duration = TOAST_MS, action?: ToastAction): number {
  const id = ++lastId;
  toasts.set((list) => [...list, action ? { id, kind, message, action } : { id, kind, message }]);
  // Not cancelled by an earlier click: dismissing an id that is gone does nothing.
  setTimeout(() => dismissToast(id), duration);
  return id;
}

export const toast = {
  error(message: string): number {
    return pushToast('error', message, TOAST_MS);
  },
  info(message: string, options: ToastOptions = {}): number {
    return pushToast('info', message, options.action ? ACTION_TOAST_MS : TOAST_MS, options.action);
  },
  success(message: string, options: ToastOptions = {}): number {
    return pushToast('success', message, options.action ? ACTION_TOAST_MS : SUCCESS_TOAST_MS, options.action);
  },
};
