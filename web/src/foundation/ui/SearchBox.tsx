import type { KeyboardEvent } from 'react';
import { classNames } from '../format';
import { SearchIcon } from './icons';
import './form.css';

export interface SearchBoxProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  className?: string;
  autoFocus?: boolean;
  ariaLabel?: string;
}

export function SearchBox({ value, onChange, placeholder = 'Search', className, autoFocus, ariaLabel }: SearchBoxProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // An empty box leaves Escape to the page (closing a pane, for one).
    if (event.key !== 'Escape' || value === '') return;
    event.preventDefault();
    event.stopPropagation();
    onChange('');
  };
  return (
    <div className={classNames('ui-search', className)}>
      <SearchIcon className="ui-search-icon" strokeWidth={2} />
      <input
        type="text"
        className="ui-search-input"
        value={value}
        placeholder={placeholder}
        aria-label={ariaLabel || placeholder || 'Search'}
        autoFocus={autoFocus}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      {value !== '' && (
        <button type="button" className="ui-search-clear" aria-label="Clear search" onClick={() => onChange('')}>
          ✕
        </button>
      )}
    </div>
  );
}
