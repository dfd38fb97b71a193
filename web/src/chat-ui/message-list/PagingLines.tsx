// The lines above and below the rendered rows: a page loading, a failed page
// with its retry, more history in either direction, or the beginning.
import { memo } from 'react';
import { Spinner } from '../../foundation/ui/Spinner';

// Plain functions, not components: each line stays one div whatever it shows,
// so React keeps that element when the line's state changes.
function loadingLine() {
  return (
    <div className="ml-paging">
      <Spinner className="ml-paging-spinner" />
    </div>
  );
}

function failedLine(direction: 'older' | 'newer', onRetry: () => void) {
  return (
    <div className="ml-paging">
      {`Couldn't load ${direction} messages. `}
      <button type="button" className="ml-paging-retry" onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}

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

function OlderPagingLine({ fetching, failed, atFirstRow, hasOlder, anyLoaded, groupName, onRetry }: OlderLineProps) {
  if (fetching) return loadingLine();
  if (failed && atFirstRow) return failedLine('older', onRetry);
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

function NewerPagingLine({ fetching, atLiveEdge, failed, reachesEnd, onRetry }: NewerLineProps) {
  if (fetching) return loadingLine();
  if (atLiveEdge) return null;
  if (failed && reachesEnd) return failedLine('newer', onRetry);
  return <div className="ml-paging">Scroll down for newer messages</div>;
}

// Memoised: the rows change at every arrival, the lines around them seldom.
export const OlderLine = memo(OlderPagingLine);
export const NewerLine = memo(NewerPagingLine);
