// Keeping the rows that the member looks at in place while rows are added or
// removed above them: the anchor that a move of the window takes, the one that
// each batch of a move's rows takes, and rows that change size (a clamp being
// decided) before the next scroll. Also the pending scroll to a row asked for.
import { useCallback, useEffect, useLayoutEffect, type RefObject } from 'react';
import { onClampsChanged } from '../bubbles/clamp-observer';
import { firstVisibleRow, keepRow, rowElementId, type RowAnchor } from './scroll-dom';
import type { LiveWindow, RowEdges, WindowIntent, WindowState } from './window-intent';
import { resolveWindow, sameWindow, type WindowIds } from './window-math';

export interface AnchoringOptions {
  intentRef: RefObject<WindowIntent>;
  liveRef: RefObject<LiveWindow>;
  scrollerRef: RefObject<HTMLElement | null>;
  applyWindow: (next: WindowIds, moved?: RowEdges | null) => void;
  setAtBottom: (atBottom: boolean) => void;
}

export interface Anchoring {
  /**
   * The row to keep in place: the one kept last while nothing scrolled since
   * (keeping the same row at the same top does not add up rounding errors over
   * many corrections), else the first visible row.
   */
  anchorOf: (scroller: HTMLElement) => RowAnchor | null;
  /** Moves the window, keeping the first visible row where it stands. */
  moveWindow: (next: WindowIds) => void;
  /** Keeps the anchor's row (or, without one, the distance from the bottom) after rows changed. */
  keep: (scroller: HTMLElement, anchor: RowAnchor | null, scrollHeight: number) => void;
  /** An anchor was taken on this very window: nothing moves until another one has rendered. */
  waits: (win: WindowState) => boolean;
  /** Applies a pending row anchor; true when there was one. */
  applyRowAnchor: (scroller: HTMLElement) => boolean;
  /** Applies a pending height anchor; true when there was one. */
  applyHeightAnchor: (scroller: HTMLElement) => boolean;
}

export function useAnchoring({ intentRef, liveRef, scrollerRef, applyWindow, setAtBottom }: AnchoringOptions): Anchoring {
  const keep = useCallback(
    (scroller: HTMLElement, anchor: RowAnchor | null, scrollHeight: number) => {
      if (anchor === null) scroller.scrollTop += scroller.scrollHeight - scrollHeight;
      else if (keepRow(scroller, anchor)) intentRef.current.kept = { ...anchor, scrollTop: scroller.scrollTop };
    },
    [intentRef],
  );

  const anchorOf = useCallback(
    (scroller: HTMLElement): RowAnchor | null => {
      const kept = intentRef.current.kept;
      if (kept && scroller.scrollTop === kept.scrollTop && document.getElementById(rowElementId(kept.id))) {
        return { id: kept.id, top: kept.top };
      }
      return firstVisibleRow(scroller);
    },
    [intentRef],
  );

  const moveWindow = useCallback(
    (next: WindowIds) => {
      const el = scrollerRef.current;
      const { win, ids, start, end } = liveRef.current;
      if (!el || sameWindow(win.ids, next)) return;
      const i = intentRef.current;
      const row = anchorOf(el);
      if (row) i.rowAnchor = row;
      else i.heightAnchor = el.scrollHeight;
      i.anchoredOn = win;
      // The rows in the page stay; the new ones on the side of the move come a few a frame.
      const to = resolveWindow(ids, next);
      const up = to.start < resolveWindow(ids, win.ids).start;
      applyWindow(next, {
        firstId: up && to.start < start ? ids[start]! : null,
        lastId: !up && to.end > end ? ids[end]! : null,
      });
    },
    [intentRef, liveRef, scrollerRef, applyWindow, anchorOf],
  );

  // A clamp decided after layout changes the height of a row above the anchor:
  // keep the anchor again in the same frame, unless something scrolled since.
  useEffect(
    () =>
      onClampsChanged(() => {
        const el = scrollerRef.current;
        const kept = intentRef.current.kept;
        if (!el || !kept || el.scrollTop !== kept.scrollTop) return;
        if (keepRow(el, kept)) kept.scrollTop = el.scrollTop;
      }),
    [intentRef, scrollerRef],
  );

  // Pending scroll: a row asked for is now rendered. Runs after every render,
  // before the anchoring of the render.
  useLayoutEffect(() => {
    const pending = intentRef.current.pendingScroll;
    if (!pending) return;
    const el = document.getElementById(rowElementId(pending.id));
    if (!el) return;
    intentRef.current.pendingScroll = null;
    setAtBottom(false);
    el.scrollIntoView({ block: pending.block });
  });

  const waits = (win: WindowState) => {
    const i = intentRef.current;
    return (i.rowAnchor !== null || i.heightAnchor !== null) && i.anchoredOn === win;
  };

  const applyRowAnchor = (scroller: HTMLElement) => {
    const anchor = intentRef.current.rowAnchor;
    if (!anchor) return false;
    intentRef.current.rowAnchor = null;
    keep(scroller, anchor, 0);
    return true;
  };

  const applyHeightAnchor = (scroller: HTMLElement) => {
    const height = intentRef.current.heightAnchor;
    if (height === null) return false;
    intentRef.current.heightAnchor = null;
    keep(scroller, null, height);
    return true;
  };

  return { anchorOf, moveWindow, keep, waits, applyRowAnchor, applyHeightAnchor };
}
