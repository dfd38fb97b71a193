// The window by message ids: where a conversation opens, and the 300-row cap
// that every window keeps. Both are settled while rendering, before anything
// is committed.
import { useCallback, useState } from 'react';
import type { DividerState } from './divider';
import type { MoveDirection, WindowState } from './window-intent';
import { capWindow, initialWindow, NO_WINDOW, resolveWindow, sameWindow, type WindowIds, type WindowRange } from './window-math';

export interface WindowStateOptions {
  ids: readonly number[];
  divider: DividerState | null;
  firstUnreadId: number | null;
  targetMessageId: number | null;
  atBottom: boolean;
}

export interface WindowStateHandle {
  win: WindowState;
  /** The window's first and last index in the loaded list. */
  range: WindowRange;
  /** Sets the window; `moved` for a move at an edge, whose new rows may come a few a frame. */
  applyWindow: (next: WindowIds, moved?: MoveDirection | null) => void;
}

const UNSET: WindowState = { ids: NO_WINDOW, moved: null };

export function useWindowState({ ids, divider, firstUnreadId, targetMessageId, atBottom }: WindowStateOptions): WindowStateHandle {
  const [win, setWin] = useState<WindowState>(UNSET);

  // The initial window, once the divider is known and a row is loaded.
  let next = win.ids;
  if (next.startId === null && divider !== null && ids.length > 0) {
    const target = targetMessageId === null ? -1 : ids.indexOf(targetMessageId);
    const unread = firstUnreadId === null ? -1 : ids.indexOf(firstUnreadId);
    next = initialWindow(ids, target >= 0 ? target : unread >= 0 ? unread : null);
  }
  next = capWindow(ids, next, atBottom);
  let current = win;
  if (!sameWindow(next, win.ids)) {
    current = { ids: next, moved: null };
    setWin(current);
  }

  const applyWindow = useCallback((ids: WindowIds, moved: MoveDirection | null = null) => {
    setWin((was) => (sameWindow(was.ids, ids) ? was : { ids, moved }));
  }, []);

  return { win: current, range: resolveWindow(ids, current.ids), applyWindow };
}
