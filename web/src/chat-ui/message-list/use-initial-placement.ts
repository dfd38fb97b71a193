// Where the view opens: at the target message (centred), else at the unread
// divider (48 px below the top), else at the bottom; and the same again when a
// fresh divider replaces one taken from the restored cache, unless the member
// has moved meanwhile (or a target is given).
import { useLayoutEffect, useRef, type RefObject } from 'react';
import type { DividerState } from './divider';
import { DIVIDER_ELEMENT_ID, distanceFromBottom, rowElementId } from './scroll-dom';
import type { LiveWindow, WindowIntent } from './window-intent';
import { BOTTOM_TOLERANCE_PX, NO_WINDOW, type WindowIds } from './window-math';

export interface InitialPlacementOptions {
  intentRef: RefObject<WindowIntent>;
  liveRef: RefObject<LiveWindow>;
  divider: DividerState | null;
  targetMessageId: number | null;
  /** The window has its start (the initial window is set). */
  placed: boolean;
  newestId: number | null;
  applyWindow: (next: WindowIds) => void;
  setAtBottom: (atBottom: boolean) => void;
  flash: (id: number) => void;
}

/** Answers the layout step's initial rule: true while the initial scroll is not done (later rules wait). */
export function useInitialPlacement({
  intentRef,
  liveRef,
  divider,
  targetMessageId,
  placed,
  newestId,
  applyWindow,
  setAtBottom,
  flash,
}: InitialPlacementOptions): (scroller: HTMLElement) => boolean {
  const previousDivider = useRef(divider);
  useLayoutEffect(() => {
    const before = previousDivider.current;
    previousDivider.current = divider;
    if (!before || before.fresh || !divider?.fresh) return;
    const i = intentRef.current;
    if (i.interacted && targetMessageId === null) return;
    i.initialDone = false;
    i.rowAnchor = null;
    i.heightAnchor = null;
    // The layout step that follows places the view again, before paint.
    applyWindow(NO_WINDOW);
    // A fresh highlight (flash included) for the target in its new place.
    if (targetMessageId !== null) flash(targetMessageId);
  }, [intentRef, divider, targetMessageId, applyWindow, flash]);

  return (scroller: HTMLElement) => {
    const i = intentRef.current;
    if (i.initialDone) return false;
    if (divider === null || !placed || newestId === null) return true;
    i.initialDone = true;
    i.lastSeenId = newestId;
    const target = targetMessageId !== null ? document.getElementById(rowElementId(targetMessageId)) : null;
    const dividerRow = target ? null : document.getElementById(DIVIDER_ELEMENT_ID);
    const at = target ?? dividerRow;
    if (at) {
      // The divider's scroll margin keeps it 48 px below the top.
      at.scrollIntoView({ block: target ? 'center' : 'start' });
      setAtBottom(distanceFromBottom(scroller) < BOTTOM_TOLERANCE_PX && liveRef.current.atLiveEdge);
    } else {
      scroller.scrollTop = scroller.scrollHeight;
      setAtBottom(liveRef.current.atLiveEdge);
    }
    return true;
  };
}
