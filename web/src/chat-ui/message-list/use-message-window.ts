// The scrolling machinery of one open conversation: which stretch of the
// loaded messages is rendered, where the scroller sits, and how both move as
// the member scrolls, pages load at either end and messages arrive.
//
// Intent travels from an event (a scroll, a click, a fetch) to the layout step
// of the render it causes through refs: the row anchor, the height anchor and
// the flags below. Every correction happens in a layout effect, before the
// browser paints, so anchored rows never visibly jump. The scroller has native
// scroll anchoring switched off (`overflow-anchor: none`) so that these are the
// only corrections, in Chromium and WebKit alike.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { activeChat } from '../../chat/active-chat';
import { resetToLatest } from '../../chat/cache-editors';
import { errorMessage } from '../../foundation/api-error';
import type { Message } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { scrollBehavior } from '../bubbles/scroll-behavior';
import type { DividerState } from './divider';
import { senderId } from './divider';
import {
  BOTTOM_TOLERANCE_PX,
  HIGHLIGHT_MS,
  initialWindow,
  latestWindow,
  NEAR_EDGE_PX,
  NO_WINDOW,
  resolveWindow,
  capWindow,
  sameWindow,
  SCROLL_KEYS,
  shiftDown,
  shiftUp,
  windowAround,
  type WindowIds,
} from './window-math';

export const DIVIDER_ELEMENT_ID = 'unread-divider';

const ROW_PREFIX = 'message-';
/** The rendered message rows (each bubble's row carries its message's element id). */
export const ROW_SELECTOR = `[id^="${ROW_PREFIX}"]`;

export function rowElementId(messageId: number): string {
  return `${ROW_PREFIX}${messageId}`;
}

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

export interface MessageWindowOptions {
  groupId: number;
  myId: number;
  messages: readonly Message[];
  query: PagedMessages;
  divider: DividerState | null;
  firstUnreadId: number | null;
  targetMessageId: number | null;
  outboxCount: number;
  searchOpen: boolean;
  scrollerRef: RefObject<HTMLElement | null>;
  contentRef: RefObject<HTMLElement | null>;
}

export interface MessageWindow {
  rows: readonly Message[];
  start: number;
  end: number;
  reachesEnd: boolean;
  atLiveEdge: boolean;
  atBottom: boolean;
  farFromBottom: boolean;
  unseen: number;
  loadingLatest: boolean;
  highlightedId: number | null;
  /** Whether "Jump to latest" is offered. */
  showJump: boolean;
  setHighlightedId: (id: number | null) => void;
  markInteracted: () => void;
  scrollToMessage: (id: number, block?: ScrollLogicalPosition) => boolean;
  goToLatest: () => Promise<void>;
  jumpToLatest: () => void;
  /** Reply quotes: false when the message is not loaded (the caller reopens around it). */
  jumpToMessage: (id: number) => boolean;
  /** After a send: follow the new bubble, going to the latest page first when away from it. */
  afterSend: () => void;
  retryOlder: () => void;
  retryNewer: () => void;
  onScroll: () => void;
  onWheel: () => void;
  onPointerDown: (event: React.PointerEvent<HTMLElement>) => void;
  onKeyDown: (event: React.KeyboardEvent<HTMLElement>) => void;
}

interface RowAnchor {
  id: number;
  top: number;
}

interface PendingScroll {
  id: number;
  block: ScrollLogicalPosition;
}

function distanceFromBottom(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

/** The first rendered row whose bottom lies below the scroller's top edge. */
function firstVisibleRow(scroller: HTMLElement): RowAnchor | null {
  const top = scroller.getBoundingClientRect().top;
  for (const el of scroller.querySelectorAll<HTMLElement>(ROW_SELECTOR)) {
    const rect = el.getBoundingClientRect();
    if (rect.bottom > top) return { id: Number(el.id.slice(ROW_PREFIX.length)), top: rect.top };
  }
  return null;
}

function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, button, a, [role="button"], [contenteditable="true"]') !== null;
}

export function useMessageWindow(o: MessageWindowOptions): MessageWindow {
  const { messages, query, scrollerRef, contentRef, groupId, myId } = o;
  const ids = useMemo(() => messages.map((m) => m.id), [messages]);

  const [win, setWin] = useState<WindowIds>(NO_WINDOW);
  const [atBottom, setAtBottom] = useState(true);
  const [farFromBottom, setFarFromBottom] = useState(false);
  const [unseen, setUnseen] = useState(0);
  const [loadingLatest, setLoadingLatest] = useState(false);
  const [highlightedId, setHighlightedId] = useState<number | null>(o.targetMessageId);
  // Raised to get a render (and so a layout step) when only a ref changed.
  const [, setTick] = useState(0);

  const initialDone = useRef(false);
  const interacted = useRef(false);
  const expectingAppend = useRef(false);
  const shiftAfterOlder = useRef(false);
  const shiftAfterNewer = useRef(false);
  const resetPending = useRef(false);
  const bottomAfterRender = useRef(false);
  const rowAnchor = useRef<RowAnchor | null>(null);
  const heightAnchor = useRef<number | null>(null);
  // The window an anchor was taken on: it is applied once a different window
  // has rendered, not by a layout step of the render that took it.
  const anchoredOn = useRef<WindowIds | null>(null);
  const pendingScroll = useRef<PendingScroll | null>(null);
  const lastSeenId = useRef<number | null>(null);
  // A smooth scroll to the bottom started by the list itself: the scroll
  // events on its way there do not mean the member left the bottom.
  const following = useRef(false);
  // Where that smooth scroll is headed: the largest scroll top when it started.
  const followingTo = useRef(0);
  const lastTop = useRef(0);

  const { start, end } = resolveWindow(ids, win);
  const last = ids.length - 1;
  const reachesEnd = end === last;
  const atLiveEdge = reachesEnd && !query.hasNextPage;
  const rows = useMemo(() => messages.slice(start, end + 1), [messages, start, end]);

  // The latest values for handlers and observers that outlive a render.
  const live = useRef({ ids, win, start, end, reachesEnd, atLiveEdge, atBottom, query, searchOpen: o.searchOpen, outboxCount: o.outboxCount });
  useLayoutEffect(() => {
    live.current = { ids, win, start, end, reachesEnd, atLiveEdge, atBottom, query, searchOpen: o.searchOpen, outboxCount: o.outboxCount };
  });

  // Read by the live sync: a message arriving while the member sits at the
  // bottom of this group is not unread.
  useLayoutEffect(() => {
    activeChat.atBottom = atBottom;
  });
  useEffect(() => {
    activeChat.groupId = groupId;
    return () => {
      if (activeChat.groupId === groupId) activeChat.groupId = null;
    };
  }, [groupId]);

  const scrollToBottom = useCallback(
    (behavior: ScrollBehavior = 'auto') => {
      const el = scrollerRef.current;
      if (!el) return;
      const resolved = scrollBehavior(behavior);
      following.current = resolved === 'smooth' && distanceFromBottom(el) > 1;
      followingTo.current = el.scrollHeight - el.clientHeight;
      el.scrollTo({ top: el.scrollHeight, behavior: resolved });
    },
    [scrollerRef],
  );

  const markInteracted = useCallback(() => {
    interacted.current = true;
  }, []);

  const applyWindow = useCallback((next: WindowIds) => {
    setWin((current) => (sameWindow(current, next) ? current : next));
  }, []);

  /** Moves the window, keeping the first visible row where it stands. */
  const moveWindow = useCallback(
    (next: WindowIds) => {
      const el = scrollerRef.current;
      const current = live.current.win;
      if (!el || sameWindow(current, next)) return;
      const row = firstVisibleRow(el);
      if (row) rowAnchor.current = row;
      else heightAnchor.current = el.scrollHeight;
      anchoredOn.current = current;
      applyWindow(next);
    },
    [scrollerRef, applyWindow],
  );

  const doShiftUp = useCallback(() => {
    const { ids: list, win: current } = live.current;
    moveWindow(shiftUp(list, current));
  }, [moveWindow]);

  // Initial window, once the divider is known and a row is loaded; and the
  // growth cap: a window through the newest row never holds more than 300
  // rows. Both are settled while rendering, before anything is committed.
  let nextWin = win;
  if (win.startId === null && o.divider !== null && ids.length > 0) {
    const target = o.targetMessageId === null ? -1 : ids.indexOf(o.targetMessageId);
    const unread = o.firstUnreadId === null ? -1 : ids.indexOf(o.firstUnreadId);
    nextWin = initialWindow(ids, target >= 0 ? target : unread >= 0 ? unread : null);
  }
  nextWin = capWindow(ids, nextWin, atBottom);
  if (!sameWindow(nextWin, win)) setWin(nextWin);

  // An older page asked for at the first loaded row: move into it once it is here.
  const firstId = ids[0];
  const previousFirstId = useRef(firstId);
  useLayoutEffect(() => {
    const changed = previousFirstId.current !== firstId;
    previousFirstId.current = firstId;
    if (!shiftAfterOlder.current || query.isFetchingPreviousPage) return;
    if (query.isFetchPreviousPageError) {
      shiftAfterOlder.current = false;
      return;
    }
    if (!changed) return;
    shiftAfterOlder.current = false;
    doShiftUp();
  }, [firstId, query.isFetchingPreviousPage, query.isFetchPreviousPageError, doShiftUp]);

  // A newer page asked for at the bottom of a full window lands below it, out of
  // sight: move down into it while the member is still at that edge, as the
  // scroll that asked for it would have (no further scroll event may come).
  useLayoutEffect(() => {
    if (!shiftAfterNewer.current || query.isFetchingNextPage) return;
    shiftAfterNewer.current = false;
    const el = scrollerRef.current;
    const s = live.current;
    if (query.isFetchNextPageError || !el || s.reachesEnd || distanceFromBottom(el) >= NEAR_EDGE_PX) return;
    moveWindow(shiftDown(s.ids, s.win));
  }, [query.isFetchingNextPage, query.isFetchNextPageError, scrollerRef, moveWindow]);

  // A jump to the latest page that succeeded: land there once it has replaced the pages.
  useLayoutEffect(() => {
    if (!resetPending.current || query.hasNextPage) return;
    resetPending.current = false;
    expectingAppend.current = false;
    lastSeenId.current = ids[ids.length - 1] ?? null;
    applyWindow(latestWindow(ids));
    bottomAfterRender.current = true;
    setTick((n) => n + 1);
  }, [ids, query.hasNextPage, applyWindow]);

  // Fresh data after a start from the restored cache: open again with the
  // fresh divider, unless the member has already moved (or a target is given).
  const previousDivider = useRef(o.divider);
  useLayoutEffect(() => {
    const before = previousDivider.current;
    previousDivider.current = o.divider;
    if (!before || before.fresh || !o.divider?.fresh) return;
    if (interacted.current && o.targetMessageId === null) return;
    initialDone.current = false;
    rowAnchor.current = null;
    heightAnchor.current = null;
    // The layout step that follows places the view again, before paint.
    applyWindow(NO_WINDOW);
    if (o.targetMessageId !== null) {
      const target = o.targetMessageId;
      // A fresh highlight (flash included) for the target in its new place.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setHighlightedId(null);
      requestAnimationFrame(() => setHighlightedId(target));
    }
  }, [o.divider, o.targetMessageId, applyWindow]);

  // Pending scroll: a row asked for is now rendered. Runs after every render,
  // before the anchoring below.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const pending = pendingScroll.current;
    if (!pending) return;
    const el = document.getElementById(rowElementId(pending.id));
    if (!el) return;
    pendingScroll.current = null;
    setAtBottom(false);
    el.scrollIntoView({ block: pending.block });
  });

  // Anchoring, after every render; the first rule that applies wins. Each
  // rule consumes its flag, so a render it causes finds nothing more to do.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const anchorPending = rowAnchor.current !== null || heightAnchor.current !== null;
    if (anchorPending && anchoredOn.current === win) return;
    if (rowAnchor.current) {
      const anchor = rowAnchor.current;
      rowAnchor.current = null;
      const el = document.getElementById(rowElementId(anchor.id));
      if (el) scroller.scrollTop += el.getBoundingClientRect().top - anchor.top;
      return;
    }
    if (bottomAfterRender.current) {
      bottomAfterRender.current = false;
      scrollToBottom('smooth');
      return;
    }
    if (heightAnchor.current !== null) {
      scroller.scrollTop += scroller.scrollHeight - heightAnchor.current;
      heightAnchor.current = null;
      return;
    }
    const newest = messages[messages.length - 1];
    if (!initialDone.current) {
      if (o.divider === null || win.startId === null || !newest) return;
      initialDone.current = true;
      lastSeenId.current = newest.id;
      const target = o.targetMessageId !== null ? document.getElementById(rowElementId(o.targetMessageId)) : null;
      const divider = target ? null : document.getElementById(DIVIDER_ELEMENT_ID);
      if (target || divider) {
        // The divider's scroll margin keeps it 48 px below the top.
        (target ?? divider)!.scrollIntoView({ block: target ? 'center' : 'start' });
        const bottom = distanceFromBottom(scroller) < BOTTOM_TOLERANCE_PX && live.current.atLiveEdge;
        setAtBottom(bottom);
      } else {
        scroller.scrollTop = scroller.scrollHeight;
        setAtBottom(live.current.atLiveEdge);
      }
      return;
    }
    if (!newest || newest.id === lastSeenId.current) return;
    if (expectingAppend.current) {
      expectingAppend.current = false;
      lastSeenId.current = newest.id;
      return;
    }
    // Arrivals can land together in one render: only the others' messages among them count.
    const previousAt = lastSeenId.current === null ? -1 : ids.indexOf(lastSeenId.current);
    const arrived = previousAt >= 0 ? messages.slice(previousAt + 1) : [newest];
    lastSeenId.current = newest.id;
    if (atBottom && atLiveEdge) scrollToBottom('smooth');
    else {
      const added = arrived.filter((m) => senderId(m) !== myId).length;
      if (added > 0) setUnseen((n) => n + added);
    }
  });

  // A newer page that brought nothing new leaves nothing to expect.
  useLayoutEffect(() => {
    if (!query.isFetchingNextPage && !loadingLatest && !resetPending.current) expectingAppend.current = false;
  }, [query.isFetchingNextPage, loadingLatest]);

  // Highlight: a timer per new id; it stays while the search is open.
  useEffect(() => {
    if (highlightedId === null) return;
    const timer = setTimeout(() => {
      if (live.current.searchOpen) return;
      setHighlightedId((current) => (current === highlightedId ? null : current));
    }, HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [highlightedId]);

  // Following the bottom while sizes change (pictures loading, the composer growing).
  const followable = !query.isPending;
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller || !followable || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (!live.current.atBottom || !initialDone.current) return;
      // The list's own smooth scroll still reaches the bottom while nothing grew;
      // after growth (a picture loading on the way) it would stop short.
      if (following.current && scroller.scrollHeight - scroller.clientHeight === followingTo.current) return;
      following.current = false;
      scroller.scrollTop = scroller.scrollHeight;
    });
    observer.observe(scroller);
    if (contentRef.current) observer.observe(contentRef.current);
    return () => observer.disconnect();
  }, [scrollerRef, contentRef, followable]);

  // Pending outgoing messages are followed while at the bottom.
  const hasOutbox = o.outboxCount > 0;
  useEffect(() => {
    if (atBottom && hasOutbox && initialDone.current) scrollToBottom('smooth');
  }, [atBottom, hasOutbox, o.outboxCount, scrollToBottom]);

  const onScroll = useCallback(() => {
    const el = scrollerRef.current;
    if (!el) return;
    const s = live.current;
    const distance = distanceFromBottom(el);
    // The list's own smooth scroll only ever goes down: any move up is the member's.
    if (following.current && (distance < BOTTOM_TOLERANCE_PX || el.scrollTop < lastTop.current - 1)) following.current = false;
    lastTop.current = el.scrollTop;
    const bottom = (distance < BOTTOM_TOLERANCE_PX || following.current) && s.atLiveEdge;
    setAtBottom(bottom);
    setFarFromBottom(distance > el.clientHeight && !following.current);
    if (bottom) setUnseen(0);
    if (!initialDone.current || rowAnchor.current || heightAnchor.current !== null) return;
    const q = s.query;
    if (distance < NEAR_EDGE_PX && !s.atLiveEdge) {
      if (s.reachesEnd) {
        if (q.hasNextPage && !q.isFetchingNextPage && !q.isFetchNextPageError) {
          expectingAppend.current = true;
          shiftAfterNewer.current = true;
          void q.fetchNextPage({ cancelRefetch: false });
        }
      } else {
        moveWindow(shiftDown(s.ids, s.win));
      }
      return;
    }
    if (el.scrollTop < NEAR_EDGE_PX) {
      if (s.start > 0) doShiftUp();
      else if (q.hasPreviousPage && !q.isFetchingPreviousPage && !q.isFetchPreviousPageError) {
        shiftAfterOlder.current = true;
        void q.fetchPreviousPage({ cancelRefetch: false });
      }
    }
  }, [scrollerRef, moveWindow, doShiftUp]);

  const stopFollowing = useCallback(() => {
    following.current = false;
  }, []);

  const onWheel = useCallback(() => {
    interacted.current = true;
    stopFollowing();
  }, [stopFollowing]);

  const onPointerDown = useCallback(
    (event: React.PointerEvent<HTMLElement>) => {
      // Only the scroller itself (its scroll bar), not a row.
      if (event.target !== event.currentTarget) return;
      interacted.current = true;
      stopFollowing();
    },
    [stopFollowing],
  );

  const onKeyDown = useCallback(
    (event: React.KeyboardEvent<HTMLElement>) => {
      if (!SCROLL_KEYS.has(event.key) || isTypingTarget(event.target)) return;
      interacted.current = true;
      stopFollowing();
    },
    [stopFollowing],
  );

  const scrollToMessage = useCallback(
    (id: number, block: ScrollLogicalPosition = 'center') => {
      const { ids: list, start: s, end: e } = live.current;
      const index = list.indexOf(id);
      if (index < 0) return false;
      pendingScroll.current = { id, block };
      if (index < s || index > e) {
        heightAnchor.current = null;
        applyWindow(windowAround(list, index));
        setTick((n) => n + 1);
      } else {
        const el = document.getElementById(rowElementId(id));
        pendingScroll.current = null;
        following.current = false;
        setAtBottom(false);
        el?.scrollIntoView({ block });
      }
      return true;
    },
    [applyWindow],
  );

  const goToLatest = useCallback(async () => {
    const s = live.current;
    if (!s.query.hasNextPage) {
      applyWindow(latestWindow(s.ids));
      bottomAfterRender.current = true;
      setTick((n) => n + 1);
      return;
    }
    setLoadingLatest(true);
    expectingAppend.current = true;
    try {
      await resetToLatest(groupId);
      resetPending.current = true;
      setTick((n) => n + 1);
    } catch (error) {
      expectingAppend.current = false;
      toast.error(errorMessage(error, 'Could not load the latest messages.'));
    } finally {
      setLoadingLatest(false);
    }
  }, [applyWindow, groupId]);

  const jumpToLatest = useCallback(() => {
    interacted.current = true;
    setUnseen(0);
    if (live.current.atLiveEdge) scrollToBottom('smooth');
    else void goToLatest();
  }, [goToLatest, scrollToBottom]);

  const jumpToMessage = useCallback(
    (id: number) => {
      interacted.current = true;
      if (!scrollToMessage(id)) return false;
      setHighlightedId(null);
      requestAnimationFrame(() => setHighlightedId(id));
      return true;
    },
    [scrollToMessage],
  );

  const afterSend = useCallback(() => {
    if (!live.current.atLiveEdge) void goToLatest();
    setAtBottom(true);
    setUnseen(0);
  }, [goToLatest]);

  const retryOlder = useCallback(() => {
    shiftAfterOlder.current = true;
    void live.current.query.fetchPreviousPage();
  }, []);

  const retryNewer = useCallback(() => {
    expectingAppend.current = true;
    void live.current.query.fetchNextPage();
  }, []);

  const showJump = !query.isPending && (farFromBottom || unseen > 0 || (!atLiveEdge && !atBottom));

  return {
    rows,
    start,
    end,
    reachesEnd,
    atLiveEdge,
    atBottom,
    farFromBottom,
    unseen,
    loadingLatest,
    highlightedId,
    showJump,
    setHighlightedId,
    markInteracted,
    scrollToMessage,
    goToLatest,
    jumpToLatest,
    jumpToMessage,
    afterSend,
    retryOlder,
    retryNewer,
    onScroll,
    onWheel,
    onPointerDown,
    onKeyDown,
  };
}
