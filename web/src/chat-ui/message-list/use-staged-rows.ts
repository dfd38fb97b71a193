// The rows in the page: the window itself, except just after a move at an
// edge. Then the rows that the move brings in on its side are added a few per
// frame, each batch with the first visible row kept in place before it is
// painted: mounting the 120 rows of a shift at once blocks a frame for far
// longer than 50 ms. Rows that leave go at once, and rows on the other side
// (messages arriving meanwhile) come at once.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import type { RowAnchor } from './scroll-dom';
import type { RowEdges, WindowState } from './window-intent';
import type { WindowRange } from './window-math';

/**
 * Time for adding one batch of rows (render, commit and layout). The frame's
 * paint of the new rows comes on top, and in the program's web view the next
 * frame starts a display interval after this one has ended: a batch must stay
 * well under half of 50 ms. A busy machine stretches all of it.
 */
const BATCH_BUDGET_MS = 10;
/** Rows of the first batch, before the time of a row is known: a small one, as a slow engine needs. */
const FIRST_BATCH_ROWS = 6;
// In the program's web view a batch's layout costs about as much for 2 rows as
// for 7, so the budget would bring it down to 2 rows, and fewer rows only take
// more frames: there a move of 120 rows comes 3 rows a frame, in Chromium 6.
const MIN_BATCH_ROWS = 3;
const MAX_BATCH_ROWS = 60;

export interface StagedRowsOptions {
  ids: readonly number[];
  /** The window's indexes. */
  range: WindowRange;
  win: WindowState;
  scrollerRef: RefObject<HTMLElement | null>;
  /** The row to keep in place while rows are added: the one kept last, unless the member scrolled since. */
  anchorOf: (scroller: HTMLElement) => RowAnchor | null;
  /** Keeps the anchor's row (or, without one, the distance from the bottom) after rows were added. */
  keep: (scroller: HTMLElement, anchor: RowAnchor | null, scrollHeight: number) => void;
}

export interface StagedRows extends WindowRange {
  /** Rows of the move are still to come. */
  staging: boolean;
}

/** The rows of `range` within `edges` (an edge that is not loaded any more bounds nothing). */
function within(ids: readonly number[], range: WindowRange, edges: RowEdges): WindowRange {
  const first = edges.firstId === null ? -1 : ids.indexOf(edges.firstId);
  const last = edges.lastId === null ? -1 : ids.indexOf(edges.lastId);
  const start = first >= 0 ? Math.max(range.start, first) : range.start;
  const end = last >= 0 ? Math.min(range.end, last) : range.end;
  return start <= end ? { start, end } : range;
}

export function useStagedRows({ ids, range, win, scrollerRef, anchorOf, keep }: StagedRowsOptions): StagedRows {
  // How far the rows of the move have come, set by each batch: until the first,
  // the rows in the page when the move was asked for. Once all are in, both
  // edges are the window's, and later changes of the list come at once.
  const [grown, setGrown] = useState<{ of: WindowState; edges: RowEdges } | null>(null);
  const edges = grown?.of === win ? grown.edges : win.moved;
  const rendered = edges ? within(ids, range, edges) : range;
  const staging = rendered.start !== range.start || rendered.end !== range.end;

  // Rows per batch, from the time the last batch took: a slower machine, or a
  // busier one, gets smaller batches and keeps its frames as short.
  const batchRows = useRef(FIRST_BATCH_ROWS);
  // The anchor of the batch being committed: kept in the commit's layout step,
  // before anything that runs after it (an effect may look at the edges).
  const batchAnchor = useRef<{ anchor: RowAnchor | null; scrollHeight: number } | null>(null);
  useLayoutEffect(() => {
    const batch = batchAnchor.current;
    const scroller = scrollerRef.current;
    if (!batch || !scroller) return;
    batchAnchor.current = null;
    keep(scroller, batch.anchor, batch.scrollHeight);
  });
  useEffect(() => {
    if (!staging) return;
    const frame = requestAnimationFrame(() => {
      const began = performance.now();
      const scroller = scrollerRef.current;
      if (scroller) batchAnchor.current = { anchor: anchorOf(scroller), scrollHeight: scroller.scrollHeight };
      const rows = batchRows.current;
      const next = { start: Math.max(range.start, rendered.start - rows), end: Math.min(range.end, rendered.end + rows) };
      const reached = {
        firstId: next.start > range.start ? ids[next.start]! : null,
        lastId: next.end < range.end ? ids[next.end]! : null,
      };
      // Rendered and committed now: the layout step above keeps the anchor before this frame is painted.
      flushSync(() => setGrown({ of: win, edges: reached }));
      batchAnchor.current = null;
      const added = rendered.start - next.start + next.end - rendered.end;
      const perRow = (performance.now() - began) / Math.max(1, added);
      batchRows.current = Math.round(Math.min(MAX_BATCH_ROWS, Math.max(MIN_BATCH_ROWS, BATCH_BUDGET_MS / Math.max(perRow, 0.01))));
    });
    return () => cancelAnimationFrame(frame);
  }, [staging, ids, win, range.start, range.end, rendered.start, rendered.end, scrollerRef, anchorOf]);

  return { ...rendered, staging };
}
