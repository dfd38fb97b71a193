// The text size of this computer. In the shell it is the web view's zoom factor,
// so everything grows together; a browser has its own zoom and no such setting.
// The window's zoom keys work beside this and do not change what is stored.
import { useSyncExternalStore } from 'react';
import { isDesktop } from '../../foundation/platform';
import { readKey, writeKey } from '../../foundation/local-storage';

export const TEXT_SIZE_OPTIONS = [
  { value: 1, label: 'Default' },
  { value: 1.1, label: 'Large' },
  { value: 1.2, label: 'Larger' },
  { value: 1.35, label: 'Largest' },
] as const;

export type TextSize = (typeof TEXT_SIZE_OPTIONS)[number]['value'];

export const TEXT_SIZE_KEY = 'tv.textSize';

function isTextSize(value: number): value is TextSize {
  return TEXT_SIZE_OPTIONS.some((option) => option.value === value);
}

/** Only one of the offered factors is taken; anything else reads as the default. */
export function readStoredTextSize(): TextSize {
  const stored = readKey(TEXT_SIZE_KEY);
  if (stored === null || stored.trim() === '') return 1;
  const value = Number(stored);
  return isTextSize(value) ? value : 1;
}

export function applyWebviewZoom(factor: number): void {
  if (!isDesktop) return;
  void import('../../shell/webview')
    .then(({ setZoom }) => setZoom(factor))
    .catch(() => {
      // The page stays at its current size.
    });
}

let current: TextSize = readStoredTextSize();
const listeners = new Set<() => void>();

export const textSizeStore = {
  supported: isDesktop,
  get(): TextSize {
    return current;
  },
  set(factor: TextSize): void {
    if (!isTextSize(factor)) return;
    current = factor;
    writeKey(TEXT_SIZE_KEY, String(factor));
    applyWebviewZoom(factor);
    for (const listener of [...listeners]) listener();
  },
  /** The web view starts at 1: only another stored factor needs applying. */
  restore(): void {
    if (current !== 1) applyWebviewZoom(current);
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
};

export function useTextSize(): TextSize {
  return useSyncExternalStore(textSizeStore.subscribe, textSizeStore.get, textSizeStore.get);
}
