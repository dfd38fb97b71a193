// What counts as the member scrolling: a wheel turn, a press on the scroll bar,
// a scroll key outside the fields and buttons. It also ends the list's own
// smooth scroll to the bottom, and keeps a fresh divider from moving the view.
import { useCallback, useMemo, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { isTypingTarget } from './scroll-dom';
import type { WindowIntent } from './window-intent';
import { SCROLL_KEYS } from './window-math';

export interface MemberInteraction {
  markInteracted: () => void;
  onWheel: () => void;
  onPointerDown: (event: PointerEvent<HTMLElement>) => void;
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
}

export function useMemberInteraction(intentRef: RefObject<WindowIntent>): MemberInteraction {
  const markInteracted = useCallback(() => {
    intentRef.current.interacted = true;
  }, [intentRef]);

  return useMemo(() => {
    const scrolled = () => {
      intentRef.current.interacted = true;
      intentRef.current.following = false;
    };
    return {
      markInteracted,
      onWheel: scrolled,
      onPointerDown: (event: PointerEvent<HTMLElement>) => {
        // Only the scroller itself (its scroll bar), not a row.
        if (event.target === event.currentTarget) scrolled();
      },
      onKeyDown: (event: KeyboardEvent<HTMLElement>) => {
        if (SCROLL_KEYS.has(event.key) && !isTypingTarget(event.target)) scrolled();
      },
    };
  }, [intentRef, markInteracted]);
}
