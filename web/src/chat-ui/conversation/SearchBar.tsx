// The in-chat search bar: Enter goes to the older match, Shift+Enter to the
// newer one, Escape closes.
import type { RefObject } from 'react';
import { matchCounter } from './search';

export interface SearchBarProps {
  inputRef: RefObject<HTMLInputElement | null>;
  text: string;
  onText: (text: string) => void;
  count: number;
  index: number;
  groupName: string | null;
  hasOlder: boolean;
  loadingOlder: boolean;
  onSearchOlder: () => void;
  onMove: (index: number) => void;
  onClose: () => void;
}

export function SearchBar({ inputRef, ...p }: SearchBarProps) {
  const none = p.count === 0;
  return (
    <div className="cv-search" role="search">
      <input
        ref={inputRef}
        className="cv-search-input"
        type="search"
        value={p.text}
        placeholder={p.groupName ? `Search ${p.groupName}` : 'Search this conversation'}
        aria-label="Search messages"
        onChange={(event) => p.onText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
            event.preventDefault();
            p.onMove(event.shiftKey ? p.index + 1 : p.index - 1);
          } else if (event.key === 'Escape') {
            event.preventDefault();
            p.onClose();
          }
        }}
      />
      <span className="cv-search-counter" role="status" aria-live="polite">
        {matchCounter(p.text, p.count, p.index)}
      </span>
      {p.hasOlder && (
        <button
          type="button"
          className="cv-search-older"
          title="Search further back by loading older messages"
          disabled={p.loadingOlder}
          onClick={p.onSearchOlder}
        >
          {p.loadingOlder ? 'Loading…' : 'Search older'}
        </button>
      )}
      <button type="button" className="cv-search-step" aria-label="Older match" title="Older (Enter)" disabled={none} onClick={() => p.onMove(p.index - 1)}>
        ↑
      </button>
      <button type="button" className="cv-search-step" aria-label="Newer match" title="Newer (Shift+Enter)" disabled={none} onClick={() => p.onMove(p.index + 1)}>
        ↓
      </button>
      <button type="button" className="cv-search-step" aria-label="Close search" onClick={p.onClose}>
        ✕
      </button>
    </div>
  );
}
