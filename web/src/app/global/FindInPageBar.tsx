// Finding text on the page with the engine's own find, for pages without a
// search of their own.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useLatest } from '../../foundation/use-latest';

type Failure = 'unavailable' | 'none' | null;

const FINDING_CLASS = 'find-open';

type FindFunction = (text: string, caseSensitive: boolean, backwards: boolean, wrapAround: boolean) => boolean;

function pageFind(): FindFunction | null {
  const find = (window as unknown as { find?: FindFunction }).find;
  return typeof find === 'function' ? find.bind(window) : null;
}

function editsText(event: globalThis.KeyboardEvent): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return false;
  return [...event.key].length === 1 || event.key === 'Backspace' || event.key === 'Delete';
}

export function FindInPageBar({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [text, setText] = useState('');
  const [failure, setFailure] = useState<Failure>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    field.current?.focus();
    field.current?.select();
    // Most of the app's chrome is not selectable, and the engine can only show a
    // match it can select: while the bar is open, everything is.
    document.documentElement.classList.add(FINDING_CLASS);
    return () => {
      setFailure(null);
      window.getSelection()?.removeAllRanges();
      document.documentElement.classList.remove(FINDING_CLASS);
    };
  }, [open]);

  // The engine finds from the current selection, so the field gives up the focus to
  // the match (which stays highlighted); Enter and Escape keep working from the page,
  // and the next key that edits text takes the focus back to the field.
  const search = (backwards: boolean) => {
    if (text === '') return;
    const find = pageFind();
    if (!find) {
      setFailure('unavailable');
      return;
    }
    // The engine searches field values too: the bar's own field is empty while it does.
    const own = field.current;
    own?.blur();
    if (own) own.value = '';
    const found = find(text, false, backwards, true);
    if (own) own.value = text;
    if (document.activeElement === own) own?.blur();
    setFailure(found ? null : 'none');
  };
  const searchRef = useLatest(search);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      // Only keys that reach the page itself: fields and buttons keep their own.
      const target = event.target;
      if (target && target !== document.body && target !== document.documentElement) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        searchRef.current(event.shiftKey);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        onClose();
      } else if (editsText(event)) {
        // Focused before the key's default runs, so the character lands in the field.
        const own = field.current;
        own?.focus();
        own?.setSelectionRange(own.value.length, own.value.length);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onClose, searchRef]);

  if (!open) return null;

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      search(event.shiftKey);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <div className="find-bar" role="search">
      <input
        ref={field}
        type="text"
        className={failure ? 'find-field find-field-failed' : 'find-field'}
        placeholder="Find in page"
        aria-label="Find in page"
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setFailure(null);
        }}
        onKeyDown={onKeyDown}
      />
      {failure && <span className="find-status">{failure === 'unavailable' ? "Find isn't available here" : 'No matches'}</span>}
      <button type="button" className="find-button" aria-label="Previous match" onClick={() => search(true)}>
        ↑
      </button>
      <button type="button" className="find-button" aria-label="Next match" onClick={() => search(false)}>
        ↓
      </button>
      <button type="button" className="find-button" aria-label="Close find" onClick={onClose}>
        ✕
      </button>
    </div>
  );
}
