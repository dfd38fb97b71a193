import { classNames } from '../format';
import './icon-button.css';
import './widgets.css';

export interface MoreButtonProps {
  /** Receives the button itself, to open a menu below it. */
  onClick: (element: HTMLButtonElement) => void;
  className?: string;
  label?: string;
}

export function MoreButton({ onClick, className, label = 'More' }: MoreButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-haspopup="menu"
      className={classNames('ui-icon-button', 'ui-more-button', className)}
      onClick={(event) => onClick(event.currentTarget)}
    >
      <svg viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" focusable="false">
        <circle cx="5" cy="12" r="1.8" />
        <circle cx="12" cy="12" r="1.8" />
        <circle cx="19" cy="12" r="1.8" />
      </svg>
    </button>
  );
}
