// The Pusher HTTP API's trigger calls, so that a server library can push events:
// POST /apps/<id>/events and /apps/<id>/batch_events, each signed with the
// application secret (HMAC-SHA256 over method, path and the sorted query).
import type { IncomingMessage, ServerResponse } from 'node:http';
import { createHash, createHmac, timingSafeEqual } from 'node:crypto';
import { isValidChannelName, SOCKET_ID } from './protocol';
import { readBody } from '../http/body';

export interface TriggerCredentials {
  appId: string;
  appKey: string;
  appSecret: string;
  now: () => number;
}

export type Publish = (channel: string, event: string, data: string, exceptSocketId: string | null) => number;

/** Signed requests older or newer than this are refused, as Pusher does. */
const TIMESTAMP_GRACE_SECONDS = 600;
const MAX_BODY_BYTES = 64 * 1024;
const MAX_DATA_BYTES = 10 * 1024;
const MAX_CHANNELS = 100;
const MAX_BATCH = 10;

class TriggerError extends Error {
  constructor(readonly status: number, message: string) {
    super(message);
  }
}

export async function handleTriggerApi(
  req: IncomingMessage,
  res: ServerResponse,
  credentials: TriggerCredentials,
  publish: Publish,
): Promise<boolean> {
  const url = new URL(req.url ?? '/', 'http://realtime.invalid');
  const match = /^\/apps\/([^/]+)\/(events|batch_events)$/.exec(url.pathname);
  if (!match) return false;
  try {
    if (req.method !== 'POST') throw new TriggerError(405, 'Only POST is accepted here');
    if (decodeURIComponent(match[1]!) !== credentials.appId) throw new TriggerError(404, 'Unknown app id');
    const body = await readBody(req, MAX_BODY_BYTES).catch(() => {
      throw new TriggerError(413, `Request body over ${MAX_BODY_BYTES} bytes`);
    });
    checkSignature(url, body, credentials);
    const parsed = parseJson(body);
    if (match[2] === 'events') {
      triggerOne(parsed, publish);
    } else {
      const batch = (parsed as { batch?: unknown }).batch;
      if (!Array.isArray(batch) || batch.length > MAX_BATCH) throw new TriggerError(400, `batch must be a list of at most ${MAX_BATCH} events`);
      for (const event of batch) checkEvent(event);
      for (const event of batch) triggerOne(event, publish);
    }
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end('{}');
  } catch (error) {
    const status = error instanceof TriggerError ? error.status : 500;
    res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(error instanceof Error ? error.message : 'Internal error');
  }
  return true;
}

function checkSignature(url: URL, body: Buffer, credentials: TriggerCredentials): void {
  const query = url.searchParams;
  if (query.get('auth_key') !== credentials.appKey) throw new TriggerError(401, 'Unknown auth_key');
  if (query.get('auth_version') !== '1.0') throw new TriggerError(401, 'auth_version must be 1.0');
  const timestamp = Number(query.get('auth_timestamp'));
  if (!Number.isInteger(timestamp) || Math.abs(credentials.now() / 1000 - timestamp) > TIMESTAMP_GRACE_SECONDS) {
    throw new TriggerError(401, 'auth_timestamp is missing or too far from the server time');
  }
  if (body.length > 0) {
    const md5 = createHash('md5').update(body).digest('hex');
    if (query.get('body_md5') !== md5) throw new TriggerError(401, 'body_md5 does not match the body');
  }
  const signed = [...query.entries()]
    .filter(([key]) => key !== 'auth_signature')
    .map(([key, value]) => [key.toLowerCase(), value] as const)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([key, value]) => `${key}=${value}`)
    .join('&');
  const want = createHmac('sha256', credentials.appSecret).update(`POST\n${url.pathname}\n${signed}`).digest();
  const got = Buffer.from(query.get('auth_signature') ?? '', 'hex');
  if (got.length !== want.length || !timingSafeEqual(got, want)) throw new TriggerError(401, 'Invalid signature');
}

function parseJson(body: Buffer): unknown {
  try {
    return JSON.parse(body.toString('utf8'));
  } catch {
    throw new TriggerError(400, 'The body is not JSON');
  }
}

interface TriggerEvent {
  name: string;
  data: string;
  channels: string[];
  socketId: string | null;
}

function checkEvent(value: unknown): TriggerEvent {
  if (typeof value !== 'object' || value === null) throw new TriggerError(400, 'An event must be an object');
  const { name, data, channel, channels, socket_id } = value as Record<string, unknown>;
  if (typeof name !== 'string' || name.length === 0 || name.length > 200) throw new TriggerError(400, 'name must be a text of 1 to 200 characters');
  if (typeof data !== 'string') throw new TriggerError(400, 'data must be a text');
  if (Buffer.byteLength(data) > MAX_DATA_BYTES) throw new TriggerError(413, `data over ${MAX_DATA_BYTES} bytes`);
  const names = channels !== undefined ? channels : channel !== undefined ? [channel] : [];
  if (!Array.isArray(names) || names.length === 0 || names.length > MAX_CHANNELS || !names.every(isValidChannelName)) {
    throw new TriggerError(400, `channel or channels must name 1 to ${MAX_CHANNELS} valid channels`);
  }
  if (socket_id !== undefined && (typeof socket_id !== 'string' || !SOCKET_ID.test(socket_id))) {
    throw new TriggerError(400, 'socket_id is not a socket id');
  }
  return { name, data, channels: names as string[], socketId: (socket_id as string | undefined) ?? null };
}

function triggerOne(value: unknown, publish: Publish): void {
  const event = checkEvent(value);
  for (const channel of event.channels) publish(channel, event.name, event.data, event.socketId);
}
