// Frames of the Pusher protocol, version 7. Server-to-client `data` is a JSON
// text for channel and connection events, an object for pusher:error.

export const PROTOCOL_VERSION = 7;

/** Close and error codes the protocol gives meaning to (4000-4099: do not reconnect). */
export const ERROR_APP_DOES_NOT_EXIST = 4001;
export const ERROR_UNSUPPORTED_PROTOCOL = 4007;
export const ERROR_UNAUTHORIZED = 4009;
/** 4200-4299: the client should reconnect at once. */
export const CLOSE_RECONNECT = 4200;
/** 4100-4199: the client should reconnect after waiting. */
export const CLOSE_OVER_CAPACITY = 4100;

const CHANNEL_NAME = /^[A-Za-z0-9_\-=@,.;]{1,164}$/;

export function isValidChannelName(name: unknown): name is string {
  return typeof name === 'string' && CHANNEL_NAME.test(name);
}

export function isPublicChannel(name: string): boolean {
  return !name.startsWith('private-') && !name.startsWith('presence-');
}

export function channelFrame(channel: string, event: string, data: string): string {
  return JSON.stringify({ event, channel, data });
}

export function connectionEstablished(socketId: string, activityTimeout: number): string {
  return JSON.stringify({
    event: 'pusher:connection_established',
    data: JSON.stringify({ socket_id: socketId, activity_timeout: activityTimeout }),
  });
}

export function errorFrame(code: number | null, message: string): string {
  return JSON.stringify({ event: 'pusher:error', data: { code, message } });
}

export const PING_FRAME = JSON.stringify({ event: 'pusher:ping', data: '{}' });
export const PONG_FRAME = JSON.stringify({ event: 'pusher:pong', data: '{}' });

export function subscriptionSucceeded(channel: string): string {
  return JSON.stringify({ event: 'pusher_internal:subscription_succeeded', channel, data: '{}' });
}

/** A client frame's event and its data as an object (clients send either form). */
export function parseClientFrame(text: string): { event: string; data: Record<string, unknown> } | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof parsed !== 'object' || parsed === null) return null;
  const { event, data } = parsed as { event?: unknown; data?: unknown };
  if (typeof event !== 'string') return null;
  let body: unknown = data;
  if (typeof data === 'string') {
    try {
      body = JSON.parse(data);
    } catch {
      body = {};
    }
  }
  return { event, data: typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {} };
}

export const SOCKET_ID = /^[0-9]+\.[0-9]+$/;
