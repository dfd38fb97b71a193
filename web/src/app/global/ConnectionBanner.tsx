// Tells the member, after a few seconds, that the service or chat is out of reach.
import { useEffect, useState } from 'react';
import { useConnectionState, type ConnectionCause, type ConnectionStatus } from './connection-state';
import { formatLastSync } from './last-sync-text';
import './global.css';

export const BANNER_DELAY_MS = 4_000;

/** The state to show: "connected" at once, anything else only once it has lasted the delay. */
export function useShownState(state: ConnectionStatus, cause: ConnectionCause) {
  const connected = { state: 'connected' as ConnectionStatus, cause: null as ConnectionCause };
  const [shown, setShown] = useState(connected);
  const [seen, setSeen] = useState(state);
  // Back to "connected" hides at once, so the next outage waits its full delay again.
  if (seen !== state) {
    setSeen(state);
    if (state === 'connected') setShown(connected);
  }
  useEffect(() => {
    if (state === 'connected') return;
    const timer = setTimeout(() => setShown({ state, cause }), BANNER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state, cause]);
  return shown;
}

export function ConnectionBanner() {
  const connection = useConnectionState();
  const shown = useShownState(connection.state, connection.cause);
  if (connection.state === 'connected' || shown.state === 'connected') return null;
  if (shown.state === 'connecting') {
    return (
      <div role="status" aria-live="polite" className="connection-banner connection-connecting">
        <span className="connection-dot animate-pulse" aria-hidden="true" />
        <strong>Reconnecting…</strong> Catching up on anything you missed.
      </div>
    );
  }
  const network = shown.cause === 'network';
  return (
    <div role="status" aria-live="polite" className="connection-banner connection-offline">
      <span className="connection-dot" aria-hidden="true" />
      <span className="connection-text">
        <strong>{network ? "You're offline" : "Chat isn't connected"}</strong>{' '}
        {network
          ? `Showing what was saved on this computer${connection.lastSyncAt ? ` (last updated ${formatLastSync(connection.lastSyncAt)})` : ''}. Check your internet connection.`
          : "The rest of the app works, but new messages won't arrive until chat reconnects."}
      </span>
      <button type="button" className="connection-retry" onClick={connection.retry}>
        Try now
      </button>
    </div>
  );
}
