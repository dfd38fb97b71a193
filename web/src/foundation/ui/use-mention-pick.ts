// What a text field and its mention picker share: the highlighted row, and the
// members the picker lists. The picker reports its rows as it commits them, so
// the field's keys never point at a row that is not on screen.
import { useCallback, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import type { Mentionable } from '../schemas';

export interface MentionPick {
  active: number;
  setActive: Dispatch<SetStateAction<number>>;
  /** How many members are listed: 0 while the picker first searches, finds nobody, or is closed. */
  rowCount: number;
  /** The highlighted member on screen, or null when none is listed. */
  highlighted: () => Mentionable | null;
  /** The picker's side: the rows it shows now. */
  showRows: (rows: readonly Mentionable[]) => void;
}

export function useMentionPick(): MentionPick {
  const [active, setActive] = useState(0);
  const [rowCount, setRowCount] = useState(0);
  const rows = useRef<readonly Mentionable[]>([]);
  const showRows = useCallback((next: readonly Mentionable[]) => {
    rows.current = next;
    setRowCount(next.length);
  }, []);
  const highlighted = useCallback(() => rows.current[active] ?? null, [active]);
  return { active, setActive, rowCount, highlighted, showRows };
}
