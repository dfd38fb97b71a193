// The round button that brings the member back to the newest message, with
// the number of messages that arrived below meanwhile.
import { ChevronDownIcon } from '../../foundation/ui/icons';
import { Spinner } from '../../foundation/ui/Spinner';

export interface JumpToLatestProps {
  unseen: number;
  loading: boolean;
  onClick: () => void;
}

export function jumpLabel(unseen: number): string {
  if (unseen <= 0) return 'Jump to latest';
  return `Jump to latest, ${unseen} new message${unseen === 1 ? '' : 's'}`;
}

export function JumpToLatest({ unseen, loading, onClick }: JumpToLatestProps) {
  return (
    <button
      type="button"
      className="ml-jump animate-pop"
      aria-label={jumpLabel(unseen)}
      title="Jump to latest"
      disabled={loading}
      onClick={onClick}
    >
      {loading ? <Spinner className="ml-jump-spinner" /> : <ChevronDownIcon className="ml-jump-icon" aria-hidden="true" />}
      {unseen > 0 && <span className="ml-jump-badge">{unseen > 99 ? '99+' : unseen}</span>}
    </button>
  );
}
