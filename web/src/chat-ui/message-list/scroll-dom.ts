// Where the rows and the scroller stand: the few layout reads the window makes,
// and the one write that keeps a row in place.
export const DIVIDER_ELEMENT_ID = 'unread-divider';

const ROW_PREFIX = 'message-';
/** The rendered message rows (each bubble's row carries its message's element id). */
export const ROW_SELECTOR = `[id^="${ROW_PREFIX}"]`;

export function rowElementId(messageId: number): string {
  return `${ROW_PREFIX}${messageId}`;
}

export function distanceFromBottom(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

/** A row and the top it had on screen, in window coordinates. */
export interface RowAnchor {
  id: number;
  top: number;
}

/**
 * The first rendered row whose bottom lies below the scroller's top edge. Rows
 * stand in document order, so a binary search reads a handful of boxes, not 300.
 */
export function firstVisibleRow(scroller: HTMLElement): RowAnchor | null {
  const edge = scroller.getBoundingClientRect().top;
  const rows = scroller.querySelectorAll<HTMLElement>(ROW_SELECTOR);
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (rows[mid]!.getBoundingClientRect().bottom > edge) high = mid;
    else low = mid + 1;
  }
  const row = rows[low];
  return row ? { id: Number(row.id.slice(ROW_PREFIX.length)), top: row.getBoundingClientRect().top } : null;
}

/** Scrolls so that the anchor's row stands where it stood; false when the row is gone. */
export function keepRow(scroller: HTMLElement, anchor: RowAnchor): boolean {
  const el = document.getElementById(rowElementId(anchor.id));
  if (!el) return false;
  scroller.scrollTop += el.getBoundingClientRect().top - anchor.top;
  return true;
}

export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, button, a, [role="button"], [contenteditable="true"]') !== null;
}
