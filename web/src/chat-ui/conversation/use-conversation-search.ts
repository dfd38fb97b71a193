// The in-chat search's state: its text, the matches over every loaded
// message, and which match is current. When older messages load, the current
// match stays the same message (kept by id, not by position).
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { Message } from '../../foundation/schemas';
import { useLatest } from '../../foundation/use-latest';
import { keepCurrentMatch, searchMatches, wrapIndex } from './search';

export interface SearchOptions {
  messages: readonly Message[];
  /** Changes when the divider becomes known or fresh: the newest match is taken again. */
  dividerKey: string;
  scrollToMessage: (id: number, block?: ScrollLogicalPosition) => boolean;
  setHighlightedId: (id: number | null) => void;
  markInteracted: () => void;
  open: boolean;
  setOpen: (open: boolean) => void;
}

/** The current match: its message, and its index among the matches of this text and divider. */
interface CurrentMatch {
  text: string;
  dividerKey: string;
  id: number | undefined;
  index: number;
}

export function useConversationSearch(o: SearchOptions) {
  const { messages, dividerKey, scrollToMessage, setHighlightedId, markInteracted, open, setOpen } = o;
  const [text, setText] = useState('');
  const matches = useMemo(() => searchMatches(messages, text), [messages, text]);

  // Matches that changed under the same text keep their current message. It is
  // kept by id, so new messages arriving after it leave this state alone and
  // the conversation renders once; the state follows only when the current
  // match's index moves, or a new text or divider takes the newest again.
  const [kept, setKept] = useState<CurrentMatch>({ text, dividerKey, id: undefined, index: 0 });
  const fresh = kept.text !== text || kept.dividerKey !== dividerKey;
  const current = fresh ? Math.max(0, matches.length - 1) : keepCurrentMatch(kept.id, kept.index, matches);
  const currentId = matches[current];
  if (fresh || current !== kept.index || currentId !== kept.id) setKept({ text, dividerKey, id: currentId, index: current });

  // A new text (or a new divider) makes the newest match current and shows it.
  const live = useLatest(matches);
  useEffect(() => {
    if (!open) return;
    const list = live.current;
    const newest = list[list.length - 1];
    if (newest === undefined) return;
    setHighlightedId(newest);
    scrollToMessage(newest);
  }, [text, dividerKey, open, scrollToMessage, setHighlightedId, live]);

  const moveTo = useCallback(
    (i: number) => {
      const list = live.current;
      if (list.length === 0) return;
      markInteracted();
      const next = wrapIndex(i, list.length);
      const id = list[next]!;
      setKept((was) => ({ ...was, id, index: next }));
      setHighlightedId(id);
      scrollToMessage(id);
    },
    [markInteracted, scrollToMessage, setHighlightedId, live],
  );

  const close = useCallback(() => {
    setOpen(false);
    setText('');
    setHighlightedId(null);
  }, [setOpen, setHighlightedId]);

  return { open, text, setText, index: current, matches, moveTo, close };
}
