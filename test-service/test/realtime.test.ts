// The realtime server with the real clients: pusher-js under laravel-echo
// (the "reverb" broadcaster over plain ws) and the pusher server library.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import Pusher from 'pusher-js';
import Echo from 'laravel-echo';
import PusherServer from 'pusher';
import { WebSocket } from 'ws';
import { DEFAULT_SEED, PATIENCE_MS, SECRET, sleep, startTestService, waitFor, type TestClient } from './helpers';

let c: TestClient;
let member: string;
let other: string;
const echoes: Echo<'reverb'>[] = [];

beforeAll(async () => {
  c = await startTestService();
  member = await c.signIn();
  other = await c.signIn(DEFAULT_SEED.otherEmail);
});
afterEach(() => {
  for (const echo of echoes.splice(0)) echo.disconnect();
});
afterAll(async () => c.service.close());

interface Received {
  event: string;
  payload: any;
}

/** A laravel-echo client as the web UI makes it, joined to one group's channel. */
async function joinGroup(groupId: number): Promise<{ echo: Echo<'reverb'>; received: Received[]; socketId: string }> {
  const echo = new Echo({
    broadcaster: 'reverb',
    Pusher,
    key: c.service.realtime.key,
    wsHost: '127.0.0.1',
    wsPort: c.service.realtimePort,
    wssPort: c.service.realtimePort,
    forceTLS: false,
    enabledTransports: ['ws', 'wss'],
    disableStats: true,
  });
  echoes.push(echo);
  const received: Received[] = [];
  const channel = echo.channel(`App.Models.Group.${groupId}`);
  for (const event of ['.message-created', '.message-updated', '.message-deleted', '.message-reactions', '.typing']) {
    channel.listen(event, (payload: unknown) => received.push({ event, payload }));
  }
  let subscribed = false;
  channel.subscribed(() => (subscribed = true));
  await waitFor(() => subscribed, PATIENCE_MS, 'subscription');
  const socketId = echo.socketId();
  if (!socketId) throw new Error('no socket id after subscribing');
  return { echo, received, socketId };
}

const send = (token: string, groupId: number, content: string, headers: Record<string, string> = {}) =>
  c.call('POST', `api/chat-groups/${groupId}/messages`, { token, body: { type: 'text', content }, headers });

describe('laravel-echo over pusher-js', () => {
  it('joins App.Models.Group.7 and receives message-created after a REST send', async () => {
    const { received } = await joinGroup(7);
    const sent = await send(other, 7, 'Hello from Bea');
    await waitFor(() => received.length > 0, PATIENCE_MS, 'message-created');
    expect(received).toEqual([{ event: '.message-created', payload: { message: expect.objectContaining({ id: sent.body.data.id, content: 'Hello from Bea', chat_group_id: 7, user: expect.objectContaining({ id: 2, name: 'Bea Okafor' }), is_read: null }) } }]);
  });

  it('does not send a member’s own message back to the socket named in X-Socket-ID', async () => {
    const sender = await joinGroup(7);
    const watcher = await joinGroup(7);
    await send(member, 7, 'Sent from this socket', { 'X-Socket-ID': sender.socketId });
    await waitFor(() => watcher.received.length > 0, PATIENCE_MS, 'the other client');
    await sleep(200);
    expect(sender.received).toEqual([]);
    expect(watcher.received[0]!.payload.message.content).toBe('Sent from this socket');
  });

  it('sends only to the group’s channel', async () => {
    const seven = await joinGroup(7);
    const eight = await joinGroup(8);
    await send(other, 8, 'for eight');
    await waitFor(() => eight.received.length > 0, PATIENCE_MS, 'group 8 event');
    await sleep(100);
    expect(seven.received).toEqual([]);
  });

  it('announces edits, reactions, deletions and typing with their payloads', async () => {
    const { received } = await joinGroup(1);
    const sent = await send(other, 1, 'draft');
    const id = sent.body.data.id;
    await c.call('PATCH', `api/chat-groups/1/messages/${id}`, { token: other, body: { content: 'final' } });
    await c.call('PUT', `api/chat-groups/1/messages/${id}/reaction`, { token: member, body: { emoji: '👍' } });
    await c.call('POST', 'api/chat-groups/1/typing', { token: other });
    await c.call('DELETE', `api/chat-groups/1/messages/${id}`, { token: other });
    await waitFor(() => received.length >= 5, PATIENCE_MS, 'five events');
    expect(received.map((r) => r.event)).toEqual(['.message-created', '.message-updated', '.message-reactions', '.typing', '.message-deleted']);
    expect(received[1]!.payload.message).toMatchObject({ id, content: 'final', edited_at: expect.any(String) });
    expect(received[2]!.payload).toEqual({ id, chat_group_id: 1, reactions: [{ emoji: '👍', count: 1, user_ids: [1] }] });
    expect(received[3]!.payload).toEqual({ chat_group_id: 1, user: { id: 2, name: 'Bea Okafor' } });
    expect(received[4]!.payload).toEqual({ id, chat_group_id: 1 });
  });

  it('reconnects after the server drops every connection', async () => {
    const { echo, received } = await joinGroup(7);
    const pusher = (echo.connector as unknown as { pusher: { connection: { state: string; bind: (e: string, f: () => void) => void } } }).pusher;
    const states: string[] = [];
    pusher.connection.bind('state_change', () => states.push(pusher.connection.state));
    const dropped = await c.call('POST', '_dev/realtime/drop', { body: { refuse_ms: 200 } });
    expect(dropped.body.data.dropped).toBeGreaterThanOrEqual(1);
    await waitFor(() => states.includes('connecting') || states.includes('unavailable'), PATIENCE_MS, 'the drop to be noticed');
    await waitFor(() => pusher.connection.state === 'connected' && c.service.ctx.realtime.subscriberCount('App.Models.Group.7') > 0, PATIENCE_MS, 'reconnection');
    await send(other, 7, 'after the drop');
    await waitFor(() => received.length > 0, PATIENCE_MS, 'an event after reconnecting');
  });
});

describe('trigger API', () => {
  const server = () =>
    new PusherServer({
      appId: c.service.realtime.appId,
      key: c.service.realtime.key,
      secret: SECRET,
      host: '127.0.0.1',
      port: String(c.service.realtimePort),
      useTLS: false,
    });

  it('a trigger from the pusher server library arrives at a subscribed client', async () => {
    const { received } = await joinGroup(7);
    const answer = await server().trigger('App.Models.Group.7', 'message-created', { message: { id: 1, content: 'pushed' } });
    expect(answer.status).toBe(200);
    await waitFor(() => received.length > 0, PATIENCE_MS, 'the triggered event');
    expect(received[0]).toEqual({ event: '.message-created', payload: { message: { id: 1, content: 'pushed' } } });
  });

  it('honours socket_id and batches', async () => {
    const a = await joinGroup(7);
    const b = await joinGroup(7);
    await server().trigger('App.Models.Group.7', 'typing', { user: { id: 3 } }, { socket_id: a.socketId });
    await server().triggerBatch([
      { channel: 'App.Models.Group.7', name: 'message-deleted', data: { id: 5 } },
      { channel: 'App.Models.Group.7', name: 'message-deleted', data: { id: 6 } },
    ]);
    await waitFor(() => b.received.length >= 3 && a.received.length >= 2, PATIENCE_MS, 'batched events');
    expect(b.received.map((r) => r.event)).toEqual(['.typing', '.message-deleted', '.message-deleted']);
    expect(a.received.map((r) => r.payload.id)).toEqual([5, 6]);
  });

  it.each([
    ['a wrong secret', { secret: 'wrong' }, 401],
    ['a wrong key', { key: 'other-key' }, 401],
    ['a wrong app id', { appId: '999' }, 404],
  ])('refuses %s', async (_name, override, status) => {
    const wrong = new PusherServer({
      appId: c.service.realtime.appId,
      key: c.service.realtime.key,
      secret: SECRET,
      host: '127.0.0.1',
      port: String(c.service.realtimePort),
      useTLS: false,
      ...override,
    });
    await expect(wrong.trigger('App.Models.Group.7', 'typing', {})).rejects.toMatchObject({ status });
  });

  it('refuses a replayed request whose body was changed, and an old timestamp', async () => {
    const url = (query: string) => `http://127.0.0.1:${c.service.realtimePort}/apps/${c.service.realtime.appId}/events?${query}`;
    const { createHash, createHmac } = await import('node:crypto');
    const body = JSON.stringify({ name: 'typing', channel: 'App.Models.Group.7', data: '{}' });
    const signed = (payload: string, timestamp: number) => {
      const md5 = createHash('md5').update(payload).digest('hex');
      const query = `auth_key=${c.service.realtime.key}&auth_timestamp=${timestamp}&auth_version=1.0&body_md5=${md5}`;
      const signature = createHmac('sha256', SECRET).update(`POST\n/apps/${c.service.realtime.appId}/events\n${query}`).digest('hex');
      return `${query}&auth_signature=${signature}`;
    };
    const now = Math.floor(Date.now() / 1000);
    const post = (query: string, payload: string) =>
      fetch(url(query), { method: 'POST', body: payload, headers: { 'Content-Type': 'application/json' }, signal: AbortSignal.timeout(PATIENCE_MS) });
    expect((await post(signed(body, now), body)).status).toBe(200);
    expect((await post(signed(body, now), body.replace('typing', 'message-deleted'))).status).toBe(401);
    expect((await post(signed(body, now - 3600), body)).status).toBe(401);
  });
});

describe('Pusher protocol 7 on the wire', () => {
  interface Wire {
    ws: WebSocket;
    frames: Array<{ event: string; channel?: string; data?: any }>;
    closed: { code: number } | null;
  }

  async function open(path = `/app/${c.service.realtime.key}?protocol=7&client=js&version=8.6.0`, port = c.service.realtimePort): Promise<Wire> {
    const ws = new WebSocket(`ws://127.0.0.1:${port}${path}`);
    const wire: Wire = { ws, frames: [], closed: null };
    ws.on('message', (data) => wire.frames.push(JSON.parse(data.toString())));
    ws.on('close', (code) => (wire.closed = { code }));
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no connection')), PATIENCE_MS);
      ws.once('open', () => (clearTimeout(timer), resolve()));
      ws.once('error', (error) => (clearTimeout(timer), reject(error)));
    });
    return wire;
  }
  const sendFrame = (wire: Wire, event: string, data: unknown) => wire.ws.send(JSON.stringify({ event, data }));
  const frame = (wire: Wire, event: string) => wire.frames.find((f) => f.event === event);

  it('establishes the connection with a socket id and activity time-out, and answers ping with pong', async () => {
    const wire = await open();
    await waitFor(() => wire.frames.length > 0, PATIENCE_MS, 'connection_established');
    expect(wire.frames[0]!.event).toBe('pusher:connection_established');
    expect(JSON.parse(wire.frames[0]!.data)).toEqual({ socket_id: expect.stringMatching(/^\d+\.\d+$/), activity_timeout: 30 });
    sendFrame(wire, 'pusher:ping', {});
    await waitFor(() => frame(wire, 'pusher:pong') !== undefined, PATIENCE_MS, 'pong');
    wire.ws.close();
  });

  it('subscribes and unsubscribes public channels; refuses private ones', async () => {
    const wire = await open();
    sendFrame(wire, 'pusher:subscribe', { channel: 'App.Models.Group.7' });
    await waitFor(() => frame(wire, 'pusher_internal:subscription_succeeded') !== undefined, PATIENCE_MS, 'subscription');
    expect(frame(wire, 'pusher_internal:subscription_succeeded')!.channel).toBe('App.Models.Group.7');
    sendFrame(wire, 'pusher:subscribe', { channel: 'private-App.Models.User.1', auth: 'x:y' });
    await waitFor(() => frame(wire, 'pusher:error') !== undefined, PATIENCE_MS, 'refusal');
    expect(frame(wire, 'pusher:error')!.data.code).toBe(4009);

    sendFrame(wire, 'pusher:unsubscribe', { channel: 'App.Models.Group.7' });
    await waitFor(() => c.service.ctx.realtime.subscriberCount('App.Models.Group.7') === 0, PATIENCE_MS, 'unsubscription');
    await send(other, 7, 'nobody listens');
    await sleep(100);
    expect(wire.frames.filter((f) => f.event === 'message-created')).toEqual([]);
    wire.ws.close();
  });

  it.each([
    ['an unknown application key', '/app/nope?protocol=7', 4001],
    ['another protocol version', `/app/KEY?protocol=6`, 4007],
  ])('closes %s with its error code', async (_name, path, code) => {
    const wire = await open(path.replace('KEY', c.service.realtime.key));
    await waitFor(() => wire.closed !== null, PATIENCE_MS, 'close');
    expect(frame(wire, 'pusher:error')!.data.code).toBe(code);
    expect(wire.closed!.code).toBe(code);
  });

  it('pings a silent client after the activity time-out and cuts it when no pong comes', async () => {
    const quick = await startTestService({ activityTimeout: 1, pongTimeout: 1 });
    try {
      const wire = await open(`/app/${quick.service.realtime.key}?protocol=7`, quick.service.realtimePort);
      await waitFor(() => frame(wire, 'pusher:ping') !== undefined, PATIENCE_MS, 'server ping');
      await waitFor(() => wire.closed !== null, PATIENCE_MS, 'cut-off');
      expect(wire.closed!.code).toBe(4200);
    } finally {
      await quick.service.close();
    }
  });
});
