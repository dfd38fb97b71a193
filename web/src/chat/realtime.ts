// The one realtime client of the signed-in account. It belongs to the bearer
// token it was made for: another token gets a new client, no token none.
import Echo from 'laravel-echo';
import Pusher from 'pusher-js';
import { appConfig } from '../foundation/config';
import { sessionStore } from '../foundation/session';

export type RealtimeClient = Echo<'reverb'>;

let client: RealtimeClient | null = null;
let clientToken: string | null = null;

function isLoopbackHost(host: string): boolean {
  const bare = host.replace(/^\[|\]$/g, '').toLowerCase();
  return bare === 'localhost' || bare === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(bare);
}

/**
 * Plain WebSocket only for a deployment on this machine: anywhere else the
 * connection is always encrypted, whatever the scheme says.
 */
export function realtimeUsesTls(scheme: string = appConfig.reverbScheme, host: string = appConfig.reverbHost): boolean {
  return scheme !== 'http' || !isLoopbackHost(host);
}

function createClient(): RealtimeClient {
  return new Echo({
    broadcaster: 'reverb',
    Pusher,
    key: appConfig.reverbKey,
    wsHost: appConfig.reverbHost,
    wsPort: appConfig.reverbPort,
    wssPort: appConfig.reverbPort,
    forceTLS: realtimeUsesTls(),
    enabledTransports: ['ws', 'wss'],
    disableStats: true,
  });
}

export function disconnectRealtime(): void {
  const current = client;
  client = null;
  clientToken = null;
  try {
    current?.disconnect();
  } catch {
    // A client that cannot close cleanly is forgotten all the same.
  }
}

export function getRealtimeClient(): RealtimeClient | null {
  const token = sessionStore.token();
  if (!token) {
    disconnectRealtime();
    return null;
  }
  if (client && clientToken === token) return client;
  disconnectRealtime();
  client = createClient();
  clientToken = token;
  return client;
}

export function realtimeSocketId(): string | null {
  try {
    return client?.socketId() || null;
  } catch {
    return null;
  }
}

// Sign-out (or a 401 clearing the stored sign-in) closes the connection at
// once rather than at the next call, so no events of the old account arrive.
sessionStore.subscribe(() => {
  if (!sessionStore.token()) disconnectRealtime();
});

export interface PusherConnection {
  state: string;
  bind(event: 'state_change', callback: (change: { previous: string; current: string }) => void): void;
  unbind(event: 'state_change', callback: (change: { previous: string; current: string }) => void): void;
  connect(): void;
}

/** The client's underlying connection, whose state the connection banner follows; null when it has none. */
export function pusherConnectionOf(realtime: RealtimeClient | null): PusherConnection | null {
  try {
    const connector = realtime?.connector as { pusher?: { connection?: PusherConnection } } | undefined;
    return connector?.pusher?.connection ?? null;
  } catch {
    return null;
  }
}
