// The realtime client and the chat calls against the local service, over a real WebSocket.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../foundation/session';
import { MEMBER_EMAIL, serviceCall, stopTestService, testService, tokenFor } from '../foundation/testing/test-service';
import { createMessage } from './api';
import { disconnectRealtime, getRealtimeClient, realtimeSocketId, type RealtimeClient } from './realtime';

// The realtime server of the service started for this file, not the default port.
vi.mock('@deployment', async () => {
  const service = await import('../foundation/testing/test-service');
  const { default: deployment } = (await service.deploymentForTestService()) as { default: Record<string, unknown> };
  const realtime = { ...(deployment.realtime as object), port: service.testService().realtimePort };
  return { default: { ...deployment, realtime } };
});

const OTHER_EMAIL = 'bea@brindlemoor.test';
const GROUP = 1;
const WAIT_MS = 8_000;

async function waitFor<T>(read: () => T | null | undefined | false, what: string): Promise<T> {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

interface Created {
  message: { id: number; content: string };
}

function listenCreated(client: RealtimeClient): { contents: string[]; subscribed: () => boolean } {
  const contents: string[] = [];
  let subscribed = false;
  // A fresh subscription each time, so its "subscribed" callback runs.
  client.leave(`App.Models.Group.${GROUP}`);
  const channel = client.channel(`App.Models.Group.${GROUP}`);
  channel.listen('.message-created', (event: Created) => contents.push(event.message.content));
  channel.subscribed(() => {
    subscribed = true;
  });
  return { contents, subscribed: () => subscribed };
}

let otherToken: string;

beforeAll(async () => {
  otherToken = await tokenFor(OTHER_EMAIL);
  sessionStore.signIn(await tokenFor(MEMBER_EMAIL), MEMBER_EMAIL);
});
afterAll(async () => {
  sessionStore.clear();
  disconnectRealtime();
  await stopTestService();
});

describe('live chat with the local service', () => {
  it('joins a group channel, sends no socket header before connecting, and hears another member', async () => {
    const headers: Headers[] = [];
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init: RequestInit) => {
      if (String(url).startsWith(testService().root)) headers.push(new Headers(init.headers));
      return realFetch(url, init);
    });

    const client = getRealtimeClient()!;
    expect(realtimeSocketId()).toBeNull();
    await createMessage(GROUP, { type: 'text', content: 'before the socket' });
    expect(headers.pop()!.has('X-Socket-ID')).toBe(false);

    const heard = listenCreated(client);
    await waitFor(heard.subscribed, 'the channel subscription');
    const socketId = await waitFor(realtimeSocketId, 'a socket id');

    const sent = await serviceCall('POST', `api/chat-groups/${GROUP}/messages`, {
      token: otherToken,
      body: { type: 'text', content: 'hello from Bea' },
    });
    expect(sent.status).toBe(201);
    await waitFor(() => heard.contents.includes('hello from Bea'), 'the message of another member');

    await createMessage(GROUP, { type: 'text', content: 'after the socket' });
    expect(headers.pop()!.get('X-Socket-ID')).toBe(socketId);
  });

  it('does not echo a send back to the sending socket', async () => {
    const mine = listenCreated(getRealtimeClient()!);
    await waitFor(mine.subscribed, 'the channel subscription');
    await waitFor(realtimeSocketId, 'a socket id');

    // A second client of the other member hears the send: once it has, the
    // sending socket would have had it too, had it not been left out.
    const Echo = (await import('laravel-echo')).default;
    const Pusher = (await import('pusher-js')).default;
    const { appConfig } = await import('../foundation/config');
    const witness = new Echo({
      broadcaster: 'reverb',
      Pusher,
      key: appConfig.reverbKey,
      wsHost: appConfig.reverbHost,
      wsPort: appConfig.reverbPort,
      wssPort: appConfig.reverbPort,
      forceTLS: false,
      enabledTransports: ['ws'],
      disableStats: true,
    });
    try {
      const theirs = listenCreated(witness);
      await waitFor(theirs.subscribed, 'the witness subscription');
      await createMessage(GROUP, { type: 'text', content: 'only for the others' });
      await createMessage(GROUP, { type: 'text', content: 'marker' }).then(() =>
        serviceCall('POST', `api/chat-groups/${GROUP}/messages`, { token: otherToken, body: { type: 'text', content: 'after mine' } }),
      );
      await waitFor(() => theirs.contents.includes('after mine'), 'the witness to hear both');
      await waitFor(() => mine.contents.includes('after mine'), 'the sender to hear the later message');
      expect(theirs.contents).toContain('only for the others');
      expect(mine.contents).not.toContain('only for the others');
      expect(mine.contents).not.toContain('marker');
    } finally {
      witness.disconnect();
    }
  });
});
