// The window's paging: at either edge of the rendered rows the window moves or
// a page is fetched, the window moves into a page that was asked for once it is
// here, and "go to latest" replaces the cached pages by the newest one.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { resetToLatest } from '../../chat/cache-editors';
import { errorMessage } from '../../foundation/api-error';
import { toast } from '../../foundation/toast';
import { distanceFromBottom } from './scroll-dom';
import type { LiveWindow, PagedMessages, WindowIntent } from './window-intent';
import { latestWindow, NEAR_EDGE_PX, shiftDown, shiftUp, WINDOW_STEP, type WindowIds } from './window-math';

/**
 * Rows left above the window below which the older pages are fetched ahead,
 * while the member scrolls: two moves of the window, so that a fast scroll up
 * finds the rows of its next move loaded instead of waiting at the first
 * loaded row for the service (a page holds 50 messages, a move takes 120).
 */
const PREFETCH_ROWS = 2 * WINDOW_STEP;

export interface PagingOptions {
  intentRef: RefObject<WindowIntent>;
  liveRef: RefObject<LiveWindow>;
  scrollerRef: RefObject<HTMLElement | null>;
  groupId: number;
  ids: readonly number[];
  query: PagedMessages;
  moveWindow: (next: WindowIds) => void;
  applyWindow: (next: WindowIds) => void;
  /** Renders again, for a layout step that only a ref asks for. */
  rerender: () => void;
}

export interface Paging {
  loadingLatest: boolean;
  goToLatest: () => Promise<void>;
  retryOlder: () => void;
  retryNewer: () => void;
  /** The scroll handler's edges: `distance` is the scroller's distance from the bottom. */
  atEdges: (el: HTMLElement, distance: number) => void;
}

export function usePaging({ intentRef, liveRef, scrollerRef, groupId, ids, query, moveWindow, applyWindow, rerender }: PagingOptions): Paging {
  const [loadingLatest, setLoadingLatest] = useState(false);

  const moveUp = useCallback(() => {
    const { ids: list, win } = liveRef.current;
    moveWindow(shiftUp(list, win.ids));
  }, [liveRef, moveWindow]);

  // An older page asked for at the first loaded row: move into it once it is here.
  const firstId = ids[0];
  const previousFirstId = useRef(firstId);
  useLayoutEffect(() => {
    const changed = previousFirstId.current !== firstId;
    previousFirstId.current = firstId;
    const i = intentRef.current;
    if (!i.shiftAfterOlder || query.isFetchingPreviousPage) return;
    if (query.isFetchPreviousPageError) {
      i.shiftAfterOlder = false;
      return;
    }
    if (!changed) return;
    i.shiftAfterOlder = false;
    moveUp();
  }, [intentRef, firstId, query.isFetchingPreviousPage, query.isFetchPreviousPageError, moveUp]);

  // A newer page asked for at the bottom of a full window lands below it, out of
  // sight: move down into it while the member is still at that edge, as the
  // scroll that asked for it would have (no further scroll event may come).
  useLayoutEffect(() => {
    const i = intentRef.current;
    if (!i.shiftAfterNewer || query.isFetchingNextPage) return;
    i.shiftAfterNewer = false;
    const el = scrollerRef.current;
    const s = liveRef.current;
    if (query.isFetchNextPageError || !el || s.reachesEnd || distanceFromBottom(el) >= NEAR_EDGE_PX) return;
    moveWindow(shiftDown(s.ids, s.win.ids));
  }, [intentRef, liveRef, query.isFetchingNextPage, query.isFetchNextPageError, scrollerRef, moveWindow]);

  // A jump to the latest page that succeeded: land there once it has replaced the pages.
  useLayoutEffect(() => {
    const i = intentRef.current;
    if (!i.resetPending || query.hasNextPage) return;
    i.resetPending = false;
    i.expectingAppend = false;
    i.lastSeenId = ids[ids.length - 1] ?? null;
    applyWindow(latestWindow(ids));
    i.bottomAfterRender = true;
    rerender();
  }, [intentRef, ids, query.hasNextPage, applyWindow, rerender]);

  // A newer page that brought nothing new leaves nothing to expect.
  useLayoutEffect(() => {
    const i = intentRef.current;
    if (!query.isFetchingNextPage && !loadingLatest && !i.resetPending) i.expectingAppend = false;
  }, [intentRef, query.isFetchingNextPage, loadingLatest]);

  const goToLatest = useCallback(async () => {
    const s = liveRef.current;
    const i = intentRef.current;
    if (!s.query.hasNextPage) {
      applyWindow(latestWindow(s.ids));
      i.bottomAfterRender = true;
      rerender();
      return;
    }
    setLoadingLatest(true);
    i.expectingAppend = true;
    try {
      await resetToLatest(groupId);
      i.resetPending = true;
      rerender();
    } catch (error) {
      i.expectingAppend = false;
      toast.error(errorMessage(error, 'Could not load the latest messages.'));
    } finally {
      setLoadingLatest(false);
    }
  }, [intentRef, liveRef, applyWindow, groupId, rerender]);

  const retryOlder = useCallback(() => {
    intentRef.current.shiftAfterOlder = true;
    void liveRef.current.query.fetchPreviousPage();
  }, [intentRef, liveRef]);

  const retryNewer = useCallback(() => {
    intentRef.current.expectingAppend = true;
    void liveRef.current.query.fetchNextPage();
  }, [intentRef, liveRef]);

  const atEdges = useCallback(
    (el: HTMLElement, distance: number) => {
      const s = liveRef.current;
      const i = intentRef.current;
      const q = s.query;
      if (distance < NEAR_EDGE_PX && !s.atLiveEdge) {
        if (!s.reachesEnd) moveWindow(shiftDown(s.ids, s.win.ids));
        else if (q.hasNextPage && !q.isFetchingNextPage && !q.isFetchNextPageError) {
          i.expectingAppend = true;
          i.shiftAfterNewer = true;
          void q.fetchNextPage({ cancelRefetch: false });
        }
        return;
      }
      const olderFree = q.hasPreviousPage && !q.isFetchingPreviousPage && !q.isFetchPreviousPageError;
      if (el.scrollTop >= NEAR_EDGE_PX) {
        if (i.interacted && s.start > 0 && s.start < PREFETCH_ROWS && olderFree) void q.fetchPreviousPage({ cancelRefetch: false });
        return;
      }
      if (s.start > 0) {
        moveUp();
        if (i.interacted && olderFree && s.start - WINDOW_STEP < PREFETCH_ROWS) void q.fetchPreviousPage({ cancelRefetch: false });
      } else if (q.hasPreviousPage && !q.isFetchPreviousPageError) {
        // A page fetched ahead may be on its way already: the window moves into it once it is here.
        i.shiftAfterOlder = true;
        if (!q.isFetchingPreviousPage) void q.fetchPreviousPage({ cancelRefetch: false });
      }
    },
    [intentRef, liveRef, moveWindow, moveUp],
  );

  return { loadingLatest, goToLatest, retryOlder, retryNewer, atEdges };
}
