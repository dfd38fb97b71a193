// Following the bottom: the list's own (smooth) scroll to the newest row, the
// jump back to the bottom whenever sizes change while the member is there
// (pictures loading, the composer growing, the search bar opening), and the
// member's pending messages followed while at the bottom.
import { useCallback, useEffect, type RefObject } from 'react';
import { scrollBehavior } from '../bubbles/scroll-behavior';
import { BOTTOM_TOLERANCE_PX } from './window-math';
import { distanceFromBottom } from './scroll-dom';
import type { LiveWindow, WindowIntent } from './window-intent';

export interface FollowBottomOptions {
  intentRef: RefObject<WindowIntent>;
  liveRef: RefObject<LiveWindow>;
  scrollerRef: RefObject<HTMLElement | null>;
  contentRef: RefObject<HTMLElement | null>;
  /** The first page is here: the observer can watch the rows. */
  followable: boolean;
  atBottom: boolean;
  outboxCount: number;
}

export interface FollowBottom {
  scrollToBottom: (behavior?: ScrollBehavior) => void;
  stopFollowing: () => void;
}

export function useFollowBottom({
  intentRef,
  liveRef,
  scrollerRef,
  contentRef,
  followable,
  atBottom,
  outboxCount,
}: FollowBottomOptions): FollowBottom {
  const scrollToBottom = useCallback(
    (behavior: ScrollBehavior = 'auto') => {
      const el = scrollerRef.current;
      if (!el) return;
      const resolved = scrollBehavior(behavior);
      intentRef.current.following = resolved === 'smooth' && distanceFromBottom(el) > 1;
      intentRef.current.followingTo = el.scrollHeight - el.clientHeight;
      el.scrollTo({ top: el.scrollHeight, behavior: resolved });
    },
    [intentRef, scrollerRef],
  );

  const stopFollowing = useCallback(() => {
    intentRef.current.following = false;
  }, [intentRef]);

  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller || !followable || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const i = intentRef.current;
      if (!liveRef.current.atBottom || !i.initialDone) return;
      // The list's own smooth scroll still reaches the bottom while nothing grew;
      // after growth (a picture loading on the way) it would stop short.
      if (i.following && scroller.scrollHeight - scroller.clientHeight === i.followingTo) return;
      i.following = false;
      scroller.scrollTop = scroller.scrollHeight;
    });
    observer.observe(scroller);
    if (contentRef.current) observer.observe(contentRef.current);
    return () => observer.disconnect();
  }, [intentRef, liveRef, scrollerRef, contentRef, followable]);

  const hasOutbox = outboxCount > 0;
  useEffect(() => {
    if (atBottom && hasOutbox && intentRef.current.initialDone) scrollToBottom('smooth');
  }, [intentRef, atBottom, hasOutbox, outboxCount, scrollToBottom]);

  return { scrollToBottom, stopFollowing };
}

/**
 * Called on every scroll event with the distance from the bottom: whether the
 * list's own smooth scroll is still on its way there. It only ever goes down,
 * so any move up is the member's.
 */
export function stillFollowing(intentRef: WindowIntent, el: HTMLElement, distance: number): boolean {
  if (intentRef.following && (distance < BOTTOM_TOLERANCE_PX || el.scrollTop < intentRef.lastTop - 1)) intentRef.following = false;
  intentRef.lastTop = el.scrollTop;
  return intentRef.following;
}
