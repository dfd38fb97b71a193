// Opening the in-chat search: from the header's toggle or from Ctrl+F, which
// inside a conversation searches the conversation, not the page. Each opening
// (again while open, too) focuses the field and selects its text; closing it
// from inside the bar gives the focus back to where it came from.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

/** Whether the element sits in the search bar that holds this input. */
function inBar(input: HTMLInputElement | null, el: Element | null): boolean {
  return el !== null && (input?.closest('[role="search"]')?.contains(el) ?? false);
}

export function useSearchOpening(setOpen: (open: boolean) => void, markInteracted: () => void, focusComposer: () => void) {
  const inputRef = useRef<HTMLInputElement | null>(null);
  const [focusSearch, setFocusSearch] = useState(0);
  // What had the focus when the search opened: the toggle, or the composer for Ctrl+F.
  const opener = useRef<HTMLElement | null>(null);
  const openSearch = useCallback(() => {
    const from = document.activeElement;
    if (!inBar(inputRef.current, from)) opener.current = from instanceof HTMLElement && from !== document.body ? from : null;
    markInteracted();
    setOpen(true);
    setFocusSearch((n) => n + 1);
  }, [markInteracted, setOpen]);

  /** Before the bar goes: a focus inside it would fall to the page's body. */
  const returnFocus = useCallback(() => {
    const now = document.activeElement;
    if (!inBar(inputRef.current, now) && now !== document.body && now !== null) return;
    const back = opener.current;
    opener.current = null;
    if (back?.isConnected) back.focus();
    else focusComposer();
  }, [focusComposer]);
  useLayoutEffect(() => {
    if (focusSearch === 0) return;
    inputRef.current?.focus();
    inputRef.current?.select();
  }, [focusSearch]);

  useEffect(() => {
    const onFind = (event: Event) => {
      event.preventDefault();
      openSearch();
    };
    window.addEventListener('tv:find', onFind);
    return () => window.removeEventListener('tv:find', onFind);
  }, [openSearch]);

  return { inputRef, openSearch, returnFocus };
}
