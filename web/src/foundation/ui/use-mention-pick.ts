// What a text field and its mention picker share: the highlighted row, and the
// members the picker lists. The picker reports its rows as it commits them, so
// the field's keys never point at a row that is not on screen, and whether they
// answer the query typed now: while a new search loads the previous rows stay
// on screen, and Enter must not take a member of the older query.
import { useCallback, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import type { Mentionable } from '../schemas';

export interface MentionPick {
  active: number;
  setActive: Dispatch<SetStateAction<number>>;
  /** How many members are listed: 0 while the picker first searches, finds nobody, or is closed. */
  rowCount: number;
  /**
   * The highlighted member of the answer to the query typed now, once it is on screen:
   * null when it lists nobody or when the picker closes first. A wait that a later call
   * replaces never settles, so one answer makes one pick.
   */
  highlighted: () => Promise<Mentionable | null>;
  /** The picker's side: the rows it shows now, and whether they answer the query typed now. */
  showRows: (rows: readonly Mentionable[], current: boolean) => void;
}

function highlightedOf(rows: readonly Mentionable[], active: number): Mentionable | null {
  return rows.length === 0 ? null : rows[Math.min(active, rows.length - 1)]!;
}

export function useMentionPick(): MentionPick {
  const [active, setActiveState] = useState(0);
  const [rowCount, setRowCount] = useState(0);
  const activeRef = useRef(active);
  const rows = useRef<readonly Mentionable[]>([]);
  // No picker is no search to wait for: what it lists (nobody) is current.
  const current = useRef(true);
  // One key waits at a time: a second Enter must not pick the same answer again.
  const waiting = useRef<((member: Mentionable | null) => void) | null>(null);

  const setActive: Dispatch<SetStateAction<number>> = useCallback((next) => {
    setActiveState((index) => {
      const value = typeof next === 'function' ? next(index) : next;
      activeRef.current = value;
      return value;
    });
  }, []);

  const showRows = useCallback((next: readonly Mentionable[], isCurrent: boolean) => {
    rows.current = next;
    current.current = isCurrent;
    setRowCount(next.length);
    if (!isCurrent) return;
    const resolve = waiting.current;
    waiting.current = null;
    resolve?.(highlightedOf(next, activeRef.current));
  }, []);

  const highlighted = useCallback(() => {
    waiting.current = null;
    if (current.current) return Promise.resolve(highlightedOf(rows.current, activeRef.current));
    return new Promise<Mentionable | null>((resolve) => {
      waiting.current = resolve;
    });
  }, []);

  return { active, setActive, rowCount, highlighted, showRows };
}
