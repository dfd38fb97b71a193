// The group list's width and whether it is hidden: preferences of this
// computer, read once and written on each change, defaults when storage fails.

export const DEFAULT_PANE_WIDTH = 320;
export const MIN_PANE_WIDTH = 240;
export const MAX_PANE_WIDTH = 480;
export const NARROW_CHAT_QUERY = '(max-width: 959px)';
export const PANE_WIDTH_KEY = 'tv.chat.paneWidth';
export const PANE_COLLAPSED_KEY = 'tv.chat.paneCollapsed';

export function clampPaneWidth(pixels: number): number {
  return Math.min(MAX_PANE_WIDTH, Math.max(MIN_PANE_WIDTH, Math.round(pixels)));
}

export function readStoredValue<T>(key: string, parse: (text: string) => T, fallback: T): T {
  try {
    const text = globalThis.localStorage.getItem(key);
    return text === null ? fallback : parse(text);
  } catch {
    return fallback;
  }
}

export function writeStoredValue(key: string, value: string): void {
  try {
    globalThis.localStorage.setItem(key, value);
  } catch {
    // A full or refused storage keeps the value for this page only.
  }
}

export function parsePaneWidth(text: string): number {
  const value = Number(text);
  return value === 0 || Number.isNaN(value) ? DEFAULT_PANE_WIDTH : clampPaneWidth(value);
}

export const parseCollapsed = (text: string): boolean => text === '1';
