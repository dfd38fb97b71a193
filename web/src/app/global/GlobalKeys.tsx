// The window's own keys: find, the quick switcher and the shortcuts list.
import { useEffect, useState } from 'react';
import { sessionStore } from '../../foundation/session';
import { topModal } from '../../foundation/ui/open-modals';
import { FindInPageBar } from './FindInPageBar';
import { QuickSwitcher } from './QuickSwitcher';
import { ShortcutsDialog } from './ShortcutsDialog';
import './global.css';

export const FIND_EVENT = 'tv:find';

/** Asks the page whether it has a search of its own; true when one took the key. */
export function findTakenByPage(): boolean {
  return !window.dispatchEvent(new Event(FIND_EVENT, { cancelable: true }));
}

export function GlobalKeys() {
  const [finding, setFinding] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [shortcuts, setShortcuts] = useState(false);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      const key = event.key;
      if (key === 'f' || key === 'F') {
        event.preventDefault();
        // An open modal holds the keys: neither a page's own search nor the find bar
        // may open behind it, inert and out of reach.
        if (topModal()) return;
        if (!findTakenByPage()) setFinding(true);
      } else if (key === 'k' || key === 'K') {
        if (!sessionStore.token()) return;
        event.preventDefault();
        setSwitching((open) => !open);
      } else if (key === '/' || (key === '?' && event.shiftKey)) {
        event.preventDefault();
        setShortcuts((open) => !open);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <>
      <FindInPageBar open={finding} onClose={() => setFinding(false)} />
      {switching && <QuickSwitcher open onClose={() => setSwitching(false)} />}
      <ShortcutsDialog open={shortcuts} onClose={() => setShortcuts(false)} />
    </>
  );
}
