// What an event (a scroll, a click, a fetch) wants of the layout step of the
// render it causes, and what the window remembers from one render to the next.
// One mutable record per conversation, kept in a ref: changing it renders
// nothing, and every correction reads it in a layout step, before the browser
// paints, so anchored rows never visibly jump. The scroller has native scroll
// anchoring switched off (`overflow-anchor: none`) so that these are the only
// corrections, in Chromium and WebKit alike.
import type { RowAnchor } from './scroll-dom';
import type { WindowIds } from './window-math';

/** What the window needs of the message query (the infinite query of the group's pages). */
export interface PagedMessages {
  isPending: boolean;
  hasPreviousPage: boolean;
  hasNextPage: boolean;
  isFetchingPreviousPage: boolean;
  isFetchingNextPage: boolean;
  isFetchPreviousPageError: boolean;
  isFetchNextPageError: boolean;
  fetchPreviousPage: (options?: { cancelRefetch?: boolean }) => Promise<unknown>;
  fetchNextPage: (options?: { cancelRefetch?: boolean }) => Promise<unknown>;
}

/**
 * The rendered rows' edges by message id, each null for the window's own edge.
 * For a move at an edge: the rows in the page when it was asked for, on the
 * side it moves to; the rows it brings in beyond that edge come a few a frame.
 */
export interface RowEdges {
  firstId: number | null;
  lastId: number | null;
}

/** The window by message ids, and the move at an edge that brought it (null when it was set directly). */
export interface WindowState {
  ids: WindowIds;
  moved: RowEdges | null;
}

export interface PendingScroll {
  id: number;
  block: ScrollLogicalPosition;
}

export interface WindowIntent {
  /** The first visible row, kept in place across the next change of the window. */
  rowAnchor: RowAnchor | null;
  /** The scroll height, when no row was visible: the distance from the bottom is kept instead. */
  heightAnchor: number | null;
  /** The window an anchor was taken on: it is applied once another window has rendered. */
  anchoredOn: WindowState | null;
  /** The anchor applied last and the scroll top it left; rows that change size before the next scroll keep it too. */
  kept: (RowAnchor & { scrollTop: number }) | null;
  /** A row to scroll into view once it is rendered. */
  pendingScroll: PendingScroll | null;
  initialDone: boolean;
  interacted: boolean;
  /** A newer page or the reset to the latest page is on its way: the rows it brings are not arrivals. */
  expectingAppend: boolean;
  /** An older page asked for at the first loaded row: the window moves into it once it is here. */
  shiftAfterOlder: boolean;
  /** A newer page asked for at the bottom of a full window: the window moves into it once it is here. */
  shiftAfterNewer: boolean;
  /** The reset to the latest page succeeded: land there once it has replaced the pages. */
  resetPending: boolean;
  bottomAfterRender: boolean;
  /** The newest loaded message when it was last looked at. */
  lastSeenId: number | null;
  /** The list's own smooth scroll to the bottom is on its way; its scroll events are not the member leaving. */
  following: boolean;
  /** Where that smooth scroll is headed: the largest scroll top when it started. */
  followingTo: number;
  lastTop: number;
}

export function newIntent(): WindowIntent {
  return {
    rowAnchor: null,
    heightAnchor: null,
    anchoredOn: null,
    kept: null,
    pendingScroll: null,
    initialDone: false,
    interacted: false,
    expectingAppend: false,
    shiftAfterOlder: false,
    shiftAfterNewer: false,
    resetPending: false,
    bottomAfterRender: false,
    lastSeenId: null,
    following: false,
    followingTo: 0,
    lastTop: 0,
  };
}

/** The latest rendered values, for handlers and observers that outlive a render. */
export interface LiveWindow {
  ids: readonly number[];
  win: WindowState;
  /** The rendered rows' first and last index. */
  start: number;
  end: number;
  reachesEnd: boolean;
  atLiveEdge: boolean;
  atBottom: boolean;
  /** Rows of a move are still being added. */
  staging: boolean;
  query: PagedMessages;
  searchOpen: boolean;
}
