// The highlighted message (a target, a quoted message, a search match): it
// flashes and stays 4 s, or while the in-chat search is open.
import { useCallback, useEffect, useState, type RefObject } from 'react';
import type { LiveWindow } from './window-intent';
import { HIGHLIGHT_MS } from './window-math';

export interface Highlight {
  highlightedId: number | null;
  setHighlightedId: (id: number | null) => void;
  /** A fresh highlight of the message, flash included, even when it already holds it. */
  flash: (id: number) => void;
}

export function useHighlight(targetMessageId: number | null, liveRef: RefObject<LiveWindow>): Highlight {
  const [highlightedId, setHighlightedId] = useState<number | null>(targetMessageId);

  // A timer per new id; setting the id it already holds starts none.
  useEffect(() => {
    if (highlightedId === null) return;
    const timer = setTimeout(() => {
      if (liveRef.current.searchOpen) return;
      setHighlightedId((current) => (current === highlightedId ? null : current));
    }, HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [highlightedId, liveRef]);

  const flash = useCallback((id: number) => {
    setHighlightedId(null);
    requestAnimationFrame(() => setHighlightedId(id));
  }, []);

  return { highlightedId, setHighlightedId, flash };
}
