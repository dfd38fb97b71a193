// The rendered stretch of a conversation, kept by message id so that pages
// arriving in front of it (older history) leave the rows being read alone.
// Every function here is pure over the list of loaded ids, oldest first.

/** Rows of the default window, and rows by which the window moves at an edge. */
export const WINDOW_STEP = 120;
/** Most message rows in the page at any time. */
export const MAX_RENDERED_ROWS = 300;
/** Rows kept above a message the window is placed around. */
export const TARGET_CONTEXT_ROWS = 10;
/** Distance from the top or bottom at which the window moves or a page is fetched. */
export const NEAR_EDGE_PX = 120;
/** Distance from the bottom that still counts as being at the bottom. */
export const BOTTOM_TOLERANCE_PX = 48;
/** How long a target or found message stays highlighted. */
export const HIGHLIGHT_MS = 4_000;
/** Keys that count as the member scrolling. */
export const SCROLL_KEYS: ReadonlySet<string> = new Set(['PageUp', 'PageDown', 'Home', 'End', 'ArrowUp', 'ArrowDown', ' ']);

export interface WindowIds {
  /** First rendered message, or null for the default (the newest 120 rows). */
  startId: number | null;
  /** Last rendered message, or null for "through the newest row". */
  endId: number | null;
}

export interface WindowRange {
  start: number;
  end: number;
}

export const NO_WINDOW: WindowIds = { startId: null, endId: null };

/** The indexes a window stands for in the loaded list (end is -1 for an empty list). */
export function resolveWindow(ids: readonly number[], w: WindowIds): WindowRange {
  const rows = ids.length;
  const startAt = w.startId === null ? -1 : ids.indexOf(w.startId);
  const endAt = w.endId === null ? -1 : ids.indexOf(w.endId);
  return {
    start: startAt >= 0 ? startAt : Math.max(0, rows - WINDOW_STEP),
    end: endAt >= 0 ? endAt : rows - 1,
  };
}

/** Window ids for the given indexes: clamped to the list and to at most 300 rows, keeping the end. */
export function setWindow(ids: readonly number[], start: number, end: number): WindowIds {
  const last = ids.length - 1;
  if (last < 0) return NO_WINDOW;
  const endAt = Math.min(last, end);
  const startAt = Math.min(last, Math.max(0, start, endAt - (MAX_RENDERED_ROWS - 1)));
  return {
    startId: ids[startAt] ?? null,
    endId: endAt >= last ? null : (ids[Math.max(0, endAt)] ?? null),
  };
}

/** A window around a row, with a few rows of context above it. */
export function windowAround(ids: readonly number[], index: number): WindowIds {
  const start = Math.max(0, index - TARGET_CONTEXT_ROWS);
  return setWindow(ids, start, start + MAX_RENDERED_ROWS - 1);
}

/**
 * Where a conversation opens: around the anchor (a target or the first unread
 * message), but never starting later than 120 rows before the newest; the
 * newest 120 rows without one.
 */
export function initialWindow(ids: readonly number[], anchorIndex: number | null): WindowIds {
  const rows = ids.length;
  if (anchorIndex === null || anchorIndex < 0) return setWindow(ids, rows - WINDOW_STEP, rows - 1);
  return windowAround(ids, Math.min(anchorIndex, rows - (WINDOW_STEP - TARGET_CONTEXT_ROWS)));
}

export function reachesEnd(ids: readonly number[], w: WindowIds): boolean {
  return resolveWindow(ids, w).end === ids.length - 1;
}

/**
 * Keeps every window at 300 rows or fewer, however it grew: rows arriving
 * below one that reaches the newest row, or a late message sorting in among
 * its rows. At the bottom the oldest rows leave; otherwise the end is pinned
 * 300 rows after the start, so the rows being read stay where they are.
 * Returns the same object when nothing needs to change.
 */
export function capWindow(ids: readonly number[], w: WindowIds, atBottom: boolean): WindowIds {
  if (w.startId === null) return w;
  const { start, end } = resolveWindow(ids, w);
  if (end - start + 1 <= MAX_RENDERED_ROWS) return w;
  if (atBottom && end === ids.length - 1) return setWindow(ids, end - (MAX_RENDERED_ROWS - 1), end);
  return { startId: w.startId, endId: ids[start + MAX_RENDERED_ROWS - 1] ?? null };
}

/** The window moved 120 rows up, its end following when it would hold more than 300 rows. */
export function shiftUp(ids: readonly number[], w: WindowIds): WindowIds {
  const { start, end } = resolveWindow(ids, w);
  const newStart = Math.max(0, start - WINDOW_STEP);
  const newEnd = end - newStart + 1 > MAX_RENDERED_ROWS ? newStart + MAX_RENDERED_ROWS - 1 : end;
  return setWindow(ids, newStart, newEnd);
}

/** The window moved 120 rows down, keeping at most 300 rows. */
export function shiftDown(ids: readonly number[], w: WindowIds): WindowIds {
  const { end } = resolveWindow(ids, w);
  return setWindow(ids, end + WINDOW_STEP - (MAX_RENDERED_ROWS - 1), end + WINDOW_STEP);
}

/** The newest 120 rows. */
export function latestWindow(ids: readonly number[]): WindowIds {
  return setWindow(ids, ids.length - WINDOW_STEP, ids.length - 1);
}

export function sameWindow(a: WindowIds, b: WindowIds): boolean {
  return a.startId === b.startId && a.endId === b.endId;
}
