// The scrolling machinery of one open conversation: which stretch of the
// loaded messages is rendered, where the scroller sits, and how both move as
// the member scrolls, pages load at either end and messages arrive. Each
// concern is its own piece; this hook puts them together, and its layout step
// applies their corrections in order after every render, before paint.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { activeChat } from '../../chat/active-chat';
import type { Message } from '../../foundation/schemas';
import type { DividerState } from './divider';
import type { OlderPageKeeping } from './OlderPageKeeper';
import { useMemberInteraction, type MemberInteraction } from './member-interaction';
import { distanceFromBottom, rowElementId } from './scroll-dom';
import { useAnchoring } from './use-anchoring';
import { useArrivals } from './use-arrivals';
import { stillFollowing, useFollowBottom } from './use-follow-bottom';
import { useHighlight } from './use-highlight';
import { useInitialPlacement } from './use-initial-placement';
import { usePaging } from './use-paging';
import { useStagedRows } from './use-staged-rows';
import { useWindowState } from './use-window-state';
import { newIntent, type LiveWindow, type PagedMessages, type WindowIntent } from './window-intent';
import { BOTTOM_TOLERANCE_PX, windowAround } from './window-math';

export { DIVIDER_ELEMENT_ID, ROW_SELECTOR, rowElementId } from './scroll-dom';
export type { PagedMessages } from './window-intent';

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

export interface MessageWindow extends MemberInteraction {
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
  /** For `OlderPageKeeper`, rendered beside the rows. */
  olderPageKeeping: OlderPageKeeping;
}

export function useMessageWindow(o: MessageWindowOptions): MessageWindow {
  const { messages, query, scrollerRef, contentRef, groupId, myId } = o;
  const ids = useMemo(() => messages.map((m) => m.id), [messages]);

  const intentRef = useRef<WindowIntent>(newIntent());
  const [atBottom, setAtBottomState] = useState(true);
  const [farFromBottom, setFarFromBottom] = useState(false);
  // Raised to get a render (and so a layout step) when only the intent changed.
  const [, setTick] = useState(0);
  const rerender = useCallback(() => setTick((n) => n + 1), []);

  const { win, range, applyWindow, holdWindow } = useWindowState({
    ids,
    divider: o.divider,
    firstUnreadId: o.firstUnreadId,
    targetMessageId: o.targetMessageId,
    atBottom,
  });
  const setAtBottom = useCallback(
    (bottom: boolean) => {
      holdWindow(bottom);
      setAtBottomState(bottom);
    },
    [holdWindow],
  );
  const liveRef = useRef<LiveWindow>(null!);
  const anchoring = useAnchoring({ intentRef, liveRef, scrollerRef, applyWindow, setAtBottom });
  const shown = useStagedRows({ ids, range, win, scrollerRef, anchorOf: anchoring.anchorOf, keep: anchoring.keep });
  const { start, end } = shown;
  const reachesEnd = end === ids.length - 1;
  const atLiveEdge = reachesEnd && !query.hasNextPage;
  const rows = useMemo(() => messages.slice(start, end + 1), [messages, start, end]);

  const liveNow: LiveWindow = { ids, win, start, end, reachesEnd, atLiveEdge, atBottom, staging: shown.staging, query, searchOpen: o.searchOpen };
  if (liveRef.current === null) liveRef.current = liveNow;
  useLayoutEffect(() => {
    liveRef.current = liveNow;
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

  const highlight = useHighlight(o.targetMessageId, liveRef);
  const follow = useFollowBottom({
    intentRef,
    liveRef,
    scrollerRef,
    contentRef,
    followable: !query.isPending,
    atBottom,
    outboxCount: o.outboxCount,
  });
  const arrivals = useArrivals({ intentRef, messages, ids, myId });
  const paging = usePaging({
    intentRef,
    liveRef,
    scrollerRef,
    groupId,
    ids,
    query,
    moveWindow: anchoring.moveWindow,
    applyWindow,
    rerender,
  });
  const placeInitially = useInitialPlacement({
    intentRef,
    liveRef,
    divider: o.divider,
    targetMessageId: o.targetMessageId,
    placed: win.ids.startId !== null,
    newestId: messages[messages.length - 1]?.id ?? null,
    applyWindow,
    setAtBottom,
    flash: highlight.flash,
  });
  const interaction = useMemberInteraction(intentRef);

  const { keep } = anchoring;
  const olderPageKeeping = useMemo<OlderPageKeeping>(
    () => ({
      armed: () => intentRef.current.shiftAfterOlder && liveRef.current.start === 0,
      scroller: () => scrollerRef.current,
      keep: (scroller, anchor) => {
        intentRef.current.shiftAfterOlder = false;
        keep(scroller, anchor, 0);
      },
    }),
    [scrollerRef, keep],
  );

  // The layout step after every render; the first rule that applies wins, and
  // each consumes its intent, so a render it causes finds nothing more to do.
  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller || anchoring.waits(win)) return;
    if (anchoring.applyRowAnchor(scroller)) return;
    if (intentRef.current.bottomAfterRender) {
      intentRef.current.bottomAfterRender = false;
      follow.scrollToBottom('smooth');
      return;
    }
    if (anchoring.applyHeightAnchor(scroller)) return;
    if (placeInitially(scroller)) return;
    arrivals.noteArrivals(atBottom && atLiveEdge, follow.scrollToBottom);
  });

  const { setUnseen } = arrivals;
  const { atEdges } = paging;
  const onScroll = useCallback(() => {
    const el = scrollerRef.current;
    if (!el) return;
    const s = liveRef.current;
    const i = intentRef.current;
    const distance = distanceFromBottom(el);
    const following = stillFollowing(i, el, distance);
    const bottom = (distance < BOTTOM_TOLERANCE_PX || following) && s.atLiveEdge;
    setAtBottom(bottom);
    setFarFromBottom(distance > el.clientHeight && !following);
    if (bottom) setUnseen(0);
    // Nothing moves while the last move is still being applied.
    if (!i.initialDone || i.rowAnchor || i.heightAnchor !== null || s.staging) return;
    atEdges(el, distance);
  }, [scrollerRef, setAtBottom, setUnseen, atEdges]);

  // A move's last rows are in: the member may have reached an edge meanwhile
  // and stopped there, so look again as a scroll event would.
  const staging = shown.staging;
  const wasStaging = useRef(staging);
  useEffect(() => {
    if (wasStaging.current && !staging) onScroll();
    wasStaging.current = staging;
  }, [staging, onScroll]);

  const scrollToMessage = useCallback(
    (id: number, block: ScrollLogicalPosition = 'center') => {
      const { ids: list, start: s, end: e } = liveRef.current;
      const index = list.indexOf(id);
      if (index < 0) return false;
      const i = intentRef.current;
      i.pendingScroll = { id, block };
      if (index < s || index > e) {
        i.heightAnchor = null;
        applyWindow(windowAround(list, index));
        rerender();
      } else {
        i.pendingScroll = null;
        i.following = false;
        setAtBottom(false);
        document.getElementById(rowElementId(id))?.scrollIntoView({ block });
      }
      return true;
    },
    [applyWindow, rerender, setAtBottom],
  );

  const { goToLatest } = paging;
  const { scrollToBottom } = follow;
  const jumpToLatest = useCallback(() => {
    intentRef.current.interacted = true;
    setUnseen(0);
    if (liveRef.current.atLiveEdge) scrollToBottom('smooth');
    else void goToLatest();
  }, [goToLatest, scrollToBottom, setUnseen]);

  const { flash } = highlight;
  const jumpToMessage = useCallback(
    (id: number) => {
      intentRef.current.interacted = true;
      if (!scrollToMessage(id)) return false;
      flash(id);
      return true;
    },
    [scrollToMessage, flash],
  );

  const afterSend = useCallback(() => {
    if (!liveRef.current.atLiveEdge) void goToLatest();
    setAtBottom(true);
    setUnseen(0);
  }, [goToLatest, setAtBottom, setUnseen]);

  const showJump = !query.isPending && (farFromBottom || arrivals.unseen > 0 || (!atLiveEdge && !atBottom));

  return {
    rows,
    start,
    end,
    reachesEnd,
    atLiveEdge,
    atBottom,
    farFromBottom,
    unseen: arrivals.unseen,
    loadingLatest: paging.loadingLatest,
    highlightedId: highlight.highlightedId,
    showJump,
    setHighlightedId: highlight.setHighlightedId,
    scrollToMessage,
    goToLatest,
    jumpToLatest,
    jumpToMessage,
    afterSend,
    retryOlder: paging.retryOlder,
    retryNewer: paging.retryNewer,
    onScroll,
    olderPageKeeping,
    ...interaction,
  };
}
