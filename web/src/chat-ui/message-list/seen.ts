// When a row counts as seen: enough of it, or of the view, is on screen.

/** Share of a row's height, or of the scroller's height, that must be visible. */
export const VISIBLE_SHARE = 0.6;

export interface Span {
  top: number;
  bottom: number;
}

export function isSeen(row: Span, scroller: Span): boolean {
  const visible = Math.min(row.bottom, scroller.bottom) - Math.max(row.top, scroller.top);
  if (visible <= 0) return false;
  return visible >= VISIBLE_SHARE * (row.bottom - row.top) || visible >= VISIBLE_SHARE * (scroller.bottom - scroller.top);
}
