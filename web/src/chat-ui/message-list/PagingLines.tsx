// The lines above and below the rendered rows: a page loading, a failed page
// with its retry, more history in either direction, or the beginning.
import { Spinner } from '../../foundation/ui/Spinner';

export interface OlderLineProps {
  fetching: boolean;
  failed: boolean;
  /** The window starts at the first loaded row. */
  atFirstRow: boolean;
  hasOlder: boolean;
  anyLoaded: boolean;
  groupName: string | null;
  onRetry: () => void;
}

export function OlderLine({ fetching, failed, atFirstRow, hasOlder, anyLoaded, groupName, onRetry }: OlderLineProps) {
  if (fetching) {
    return (
      <div className="ml-paging">
        <Spinner className="ml-paging-spinner" />
      </div>
    );
  }
  if (failed && atFirstRow) {
    return (
      <div className="ml-paging">
        Couldn&apos;t load older messages.{' '}
        <button type="button" className="ml-paging-retry" onClick={onRetry}>
          Try again
        </button>
      </div>
    );
  }
  if (!atFirstRow || hasOlder) return <div className="ml-paging">Scroll up for older messages</div>;
  if (anyLoaded) return <div className="ml-paging">Beginning of {groupName ?? 'the conversation'}</div>;
  return null;
}

export interface NewerLineProps {
  fetching: boolean;
  atLiveEdge: boolean;
  failed: boolean;
  reachesEnd: boolean;
  onRetry: () => void;
}

export function NewerLine({ fetching, atLiveEdge, failed, reachesEnd, onRetry }: NewerLineProps) {
  if (fetching) {
    return (
      <div className="ml-paging">
        <Spinner className="ml-paging-spinner" />
      </div>
    );
  }
  if (atLiveEdge) return null;
  if (failed && reachesEnd) {
    return (
      <div className="ml-paging">
        Couldn&apos;t load newer messages.{' '}
        <button type="button" className="ml-paging-retry" onClick={onRetry}>
          Try again
        </button>
      </div>
    );
  }
  return <div className="ml-paging">Scroll down for newer messages</div>;
}
