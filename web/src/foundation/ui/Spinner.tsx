import { classNames } from '../format';
import './primitives.css';

export function Spinner({ className }: { className?: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      role="img"
      aria-label="Loading"
      className={classNames('ui-spinner', 'animate-spin', className)}
    >
      <circle cx="12" cy="12" r="10" stroke="currentColor" strokeWidth="3" opacity="0.25" />
      <path d="M12 2a10 10 0 0110 10" stroke="currentColor" strokeWidth="3" strokeLinecap="round" opacity="0.9" />
    </svg>
  );
}

/** The loading state of a page or pane. */
export function PageSpinner({ className }: { className?: string }) {
  return (
    <div className={classNames('ui-page-spinner', className)}>
      <Spinner className="ui-spinner-page" />
    </div>
  );
}
