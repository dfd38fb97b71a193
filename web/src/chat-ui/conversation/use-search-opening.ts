// Opening the in-chat search: from the header's toggle or from Ctrl+F, which
// inside a conversation searches the conversation, not the page. Each opening
// (again while open, too) focuses the field and selects its text.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

export function useSearchOpening(setOpen: (open: boolean) => void, markInteracted: () => void) {
  const inputRef = useRef<HTMLInputElement | null>(null);
  const [focusSearch, setFocusSearch] = useState(0);
  const openSearch = useCallback(() => {
    markInteracted();
    setOpen(true);
    setFocusSearch((n) => n + 1);
  }, [markInteracted, setOpen]);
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

  return { inputRef, openSearch };
}
