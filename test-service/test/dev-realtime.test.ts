// The loopback tool that tells how many connections listen on a channel.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { PATIENCE_MS, startTestService, waitFor, type TestClient } from './helpers';

let c: TestClient;

beforeAll(async () => {
  c = await startTestService();
});
afterAll(async () => c.service.close());

async function subscribers(channel: string): Promise<number> {
  const answer = await c.call('GET', '_dev/realtime/subscribers', { query: { channel } });
  expect(answer.status).toBe(200);
  return answer.body.data.subscribers as number;
}

describe('_dev/realtime/subscribers', () => {
  it('counts the connections on a channel as they join and leave', async () => {
    const channel = 'App.Models.Group.1';
    expect(await subscribers(channel)).toBe(0);
    const ws = new WebSocket(`ws://127.0.0.1:${c.service.realtimePort}/app/${c.service.realtime.key}?protocol=7`);
    let joined = false;
    ws.on('message', (raw) => {
      const frame = JSON.parse(raw.toString());
      if (frame.event === 'pusher:connection_established') ws.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel } }));
      if (frame.event === 'pusher_internal:subscription_succeeded') joined = true;
    });
    await waitFor(() => joined, PATIENCE_MS, 'the subscription');
    expect(await subscribers(channel)).toBe(1);
    expect(await subscribers('App.Models.Group.2')).toBe(0);
    ws.close();
    const deadline = Date.now() + PATIENCE_MS;
    while ((await subscribers(channel)) !== 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    expect(await subscribers(channel)).toBe(0);
  });
});
