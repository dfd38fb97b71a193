// The window by message ids: where a conversation opens, and the 300-row cap
// that every window keeps. The state holds the window as it was chosen (the
// opening window, a move, a jump); the cap is worked out from it at every
// render, so that an arrival renders the conversation once. Where the cap has
// put the window goes into the state only as the member reaches or leaves the
// bottom, which changes how the cap works from then on.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DividerState } from './divider';
import type { RowEdges, WindowState } from './window-intent';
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
  applyWindow: (next: WindowIds, moved?: RowEdges | null) => void;
  /**
   * Called with at bottom as it is about to be set: when that changes it, the
   * window is kept where the cap has put it, before the cap works the other way.
   */
  holdWindow: (atBottom: boolean) => void;
}

const UNSET: WindowState = { ids: NO_WINDOW, moved: null };

export function useWindowState({ ids, divider, firstUnreadId, targetMessageId, atBottom }: WindowStateOptions): WindowStateHandle {
  const [win, setWin] = useState<WindowState>(UNSET);

  // The initial window, once the divider is known and a row is loaded. It is
  // set once, so that rows arriving later do not move where the view opened.
  let chosen = win;
  if (win.ids.startId === null && divider !== null && ids.length > 0) {
    const target = targetMessageId === null ? -1 : ids.indexOf(targetMessageId);
    const unread = firstUnreadId === null ? -1 : ids.indexOf(firstUnreadId);
    chosen = { ids: initialWindow(ids, target >= 0 ? target : unread >= 0 ? unread : null), moved: null };
    setWin(chosen);
  }
  const current = useMemo(() => {
    const capped = capWindow(ids, chosen.ids, atBottom);
    return capped === chosen.ids ? chosen : { ids: capped, moved: null };
  }, [ids, chosen, atBottom]);

  const committed = useRef({ chosen, current, atBottom });
  useLayoutEffect(() => {
    committed.current = { chosen, current, atBottom };
  });

  const applyWindow = useCallback((ids: WindowIds, moved: RowEdges | null = null) => {
    // A move always renders: its anchor waits for a window other than the one it was taken on.
    setWin((was) => (moved === null && sameWindow(was.ids, ids) ? was : { ids, moved }));
  }, []);

  const holdWindow = useCallback((bottom: boolean) => {
    const { chosen: from, current: capped, atBottom: was } = committed.current;
    if (bottom !== was && capped !== from) setWin((held) => (held === from ? capped : held));
  }, []);

  return { win: current, range: resolveWindow(ids, current.ids), applyWindow, holdWindow };
}
