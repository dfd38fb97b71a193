// Whether the service and the chat connection can be reached: the browser's
// online state and the realtime socket's, for the signed-in member only. A real
// reconnection (not the first connection) fetches everything again.
import { useEffect, useState } from 'react';
import { getRealtimeClient, pusherConnectionOf } from '../../chat/realtime';
import { getLastSync } from '../../foundation/last-sync';
import { queryClient } from '../../foundation/query-client';
import { useSession } from '../../foundation/session';

export type ConnectionStatus = 'connected' | 'connecting' | 'offline';
export type ConnectionCause = 'network' | 'socket' | null;

export interface ConnectionState {
  state: ConnectionStatus;
  cause: ConnectionCause;
  lastSyncAt: number | null;
  retry: () => void;
}

export function connectionStatus(signedIn: boolean, online: boolean, socket: string): { state: ConnectionStatus; cause: ConnectionCause } {
  if (!signedIn) return { state: 'connected', cause: null };
  if (!online) return { state: 'offline', cause: 'network' };
  if (socket === 'connected') return { state: 'connected', cause: null };
  if (socket === 'connecting' || socket === 'initialized') return { state: 'connecting', cause: null };
  return { state: 'offline', cause: 'socket' };
}

function retry(): void {
  pusherConnectionOf(getRealtimeClient())?.connect();
  void queryClient.invalidateQueries();
}

export function useConnectionState(): ConnectionState {
  const { token } = useSession();
  const [online, setOnline] = useState(() => (typeof navigator === 'undefined' ? true : navigator.onLine));
  const [socket, setSocket] = useState('initialized');

  useEffect(() => {
    const up = () => setOnline(true);
    const down = () => setOnline(false);
    window.addEventListener('online', up);
    window.addEventListener('offline', down);
    return () => {
      window.removeEventListener('online', up);
      window.removeEventListener('offline', down);
    };
  }, []);

  useEffect(() => {
    if (!token) return;
    const connection = pusherConnectionOf(getRealtimeClient());
    if (!connection) return;
    // A new connection goes initialized → connecting → connected; only a socket that
    // was up (or gave up trying) and comes back has missed events.
    let interrupted = false;
    const follow = ({ previous, current }: { previous: string; current: string }) => {
      setSocket(current);
      if (current === 'connected') {
        if (interrupted) void queryClient.invalidateQueries();
        interrupted = false;
      } else if (previous === 'connected' || (current !== 'initialized' && current !== 'connecting')) {
        interrupted = true;
      }
    };
    // Read in the subscription, so a state reached before it is not missed.
    follow({ previous: 'initialized', current: connection.state });
    connection.bind('state_change', follow);
    return () => {
      connection.unbind('state_change', follow);
      setSocket('initialized');
    };
  }, [token]);

  const { state, cause } = connectionStatus(Boolean(token), online, socket);
  return { state, cause, lastSyncAt: getLastSync(), retry };
}
