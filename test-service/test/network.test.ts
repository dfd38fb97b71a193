// The network between the service and its clients: answers wait after they are
// composed, realtime frames on their way, and neither overtakes an earlier one
// on the same connection.
import { afterEach, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { Lane, parseNetwork } from '../src/network';
import { DEFAULT_SEED, PATIENCE_MS, startTestService, waitFor, type TestClient } from './helpers';

let c: TestClient | null = null;
afterEach(async () => {
  await c?.service.close();
  c = null;
});

const group = DEFAULT_SEED.bigGroupId;

/** Resolves when the service has composed its next answer and hands it to the network. */
function nextComposed(client: TestClient): Promise<void> {
  const network = client.service.ctx.faults.network;
  const delay = network.delayMs.bind(network);
  return new Promise((resolve) => {
    network.delayMs = () => {
      network.delayMs = delay;
      resolve();
      return delay();
    };
  });
}

describe('network latency', () => {
  it('delays an answer after composing it: a change made meanwhile is not in it', async () => {
    c = await startTestService();
    const token = await c.signIn();
    await c.call('PUT', '_dev/faults', { body: { network: { base_ms: 400 } } });
    const composed = nextComposed(c);
    const started = performance.now();
    const newest = c.call('GET', `api/chat-groups/${group}/messages`, { token });
    await composed;
    // The test tools answer at once, so this lands while the page is on its way.
    const late = await c.call('POST', '_dev/late-message', {
      body: { group_id: group, user_id: 2, content: 'posted while the page travelled', created_at: new Date().toISOString() },
    });
    const page = await newest;
    expect(performance.now() - started).toBeGreaterThanOrEqual(395);
    expect(page.body.data.map((m: { id: number }) => m.id)).not.toContain(late.body.data.id);
    const again = await c.call('GET', `api/chat-groups/${group}/messages`, { token });
    expect(again.body.data.map((m: { id: number }) => m.id)).toContain(late.body.data.id);
  });

  it('holds composed answers under a path until the faults are cleared', async () => {
    c = await startTestService();
    const token = await c.signIn();
    await c.call('PUT', '_dev/faults', { body: { hold_answers_path: `api/chat-groups/${group}/messages` } });
    const newest = c.call('GET', `api/chat-groups/${group}/messages`, { token });
    await waitFor(() => c!.service.ctx.faults.heldAnswerCount === 1, PATIENCE_MS, 'the held answer');
    const late = await c.call('POST', '_dev/late-message', {
      body: { group_id: group, user_id: 2, content: 'posted while the page was held', created_at: new Date().toISOString() },
    });
    expect((await c.call('GET', 'api/faqs', { token })).status).toBe(200);
    await c.call('DELETE', '_dev/faults');
    expect((await newest).body.data.map((m: { id: number }) => m.id)).not.toContain(late.body.data.id);
  });

  it('keeps each realtime connection’s frames in order under a wide jitter', async () => {
    c = await startTestService({ network: { baseMs: 60, jitter: 1, seed: 3 } });
    const ws = new WebSocket(`ws://127.0.0.1:${c.service.realtimePort}/app/${c.service.realtime.key}?protocol=7`);
    const frames: Array<{ event: string; data?: string }> = [];
    ws.on('message', (data) => frames.push(JSON.parse(data.toString())));
    await waitFor(() => frames.some((f) => f.event === 'pusher:connection_established'), PATIENCE_MS, 'the connection');
    const channel = `App.Models.Group.${group}`;
    ws.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel } }));
    await waitFor(() => c!.service.ctx.realtime.subscriberCount(channel) === 1, PATIENCE_MS, 'the subscription');
    const started = performance.now();
    for (let i = 0; i < 40; i++) c.service.ctx.realtime.publish(channel, 'typing', { n: i });
    await waitFor(() => frames.filter((f) => f.event === 'typing').length === 40, PATIENCE_MS, 'forty frames');
    expect(performance.now() - started).toBeGreaterThan(5);
    expect(frames.filter((f) => f.event === 'typing').map((f) => JSON.parse(f.data!).n)).toEqual([...Array(40).keys()]);
    ws.terminate();
  });

  it('is set through the faults and comes back to the start setting when they are cleared', async () => {
    c = await startTestService({ network: { baseMs: 80, jitter: 0.5, seed: 9 } });
    const network = () => c!.call('GET', '_dev/faults').then((a) => a.body.data.network);
    expect(await network()).toEqual({ base_ms: 80, jitter: 0.5, seed: 9 });
    await c.call('PUT', '_dev/faults', { body: { latency_ms: 10, network: null } });
    expect(await network()).toBeNull();
    await c.call('PUT', '_dev/faults', { body: { network: { base_ms: 30 } } });
    expect(await network()).toEqual({ base_ms: 30, jitter: 0, seed: 1 });
    await c.call('DELETE', '_dev/faults');
    expect(await network()).toEqual({ base_ms: 80, jitter: 0.5, seed: 9 });
    expect((await c.call('PUT', '_dev/faults', { body: { network: { base_ms: 10, jitter: 2 } } })).status).toBe(422);
  });
});

describe('Lane', () => {
  it('delivers in the order sent, each no sooner than its own delay', async () => {
    const lane = new Lane();
    const started = performance.now();
    const got: Array<[number, number]> = [];
    const delays = [120, 10, 60, 0, 30];
    delays.forEach((delay, i) => lane.send(delay, () => got.push([i, performance.now() - started])));
    await waitFor(() => got.length === delays.length, PATIENCE_MS, 'every item');
    expect(got.map(([i]) => i)).toEqual([0, 1, 2, 3, 4]);
    for (const [i, at] of got) expect(at).toBeGreaterThanOrEqual(delays[i]! - 1);
  });
});

describe('--network', () => {
  it.each([
    ['100', { baseMs: 100, jitter: 0, seed: 1 }],
    ['100:0.5', { baseMs: 100, jitter: 0.5, seed: 1 }],
    ['100:0.5:7', { baseMs: 100, jitter: 0.5, seed: 7 }],
  ])('reads %s', (text, settings) => expect(parseNetwork(text)).toEqual(settings));
  it.each(['', 'fast', '100:2', '-5', '100:0.5:x'])('refuses "%s"', (text) => expect(() => parseNetwork(text)).toThrow(/--network/));
});
