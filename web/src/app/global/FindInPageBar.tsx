// Finding text on the page with the engine's own find, for pages without a
// search of their own.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

type Failure = 'unavailable' | 'none' | null;

type FindFunction = (text: string, caseSensitive: boolean, backwards: boolean, wrapAround: boolean) => boolean;

function pageFind(): FindFunction | null {
  const find = (window as unknown as { find?: FindFunction }).find;
  return typeof find === 'function' ? find.bind(window) : null;
}

export function FindInPageBar({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [text, setText] = useState('');
  const [failure, setFailure] = useState<Failure>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) return;
    field.current?.focus();
    field.current?.select();
    return () => {
      setFailure(null);
      window.getSelection()?.removeAllRanges();
    };
  }, [open]);

  if (!open) return null;

  const search = (backwards: boolean) => {
    if (text === '') return;
    const find = pageFind();
    if (!find) {
      setFailure('unavailable');
      return;
    }
    // The bar's own field would be the first match: search the page from outside it.
    field.current?.blur();
    const found = find(text, false, backwards, true);
    setFailure(found ? null : 'none');
  };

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
