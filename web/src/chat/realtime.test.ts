import { afterEach, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../foundation/session';
import { disconnectRealtime, getRealtimeClient, realtimeSocketId, realtimeUsesTls } from './realtime';
import { socketIdHeader } from './api';

const made = vi.hoisted(() => [] as { options: Record<string, unknown>; disconnected: number; socket: string | undefined; throws: boolean }[]);
vi.mock('laravel-echo', () => ({
  default: class {
    record: (typeof made)[number];
    constructor(options: Record<string, unknown>) {
      this.record = { options, disconnected: 0, socket: undefined, throws: false };
      made.push(this.record);
    }
    disconnect() {
      this.record.disconnected += 1;
      if (this.record.throws) throw new Error('socket already gone');
    }
    socketId() {
      if (this.record.throws) throw new Error('no connection');
      return this.record.socket;
    }
  },
}));

afterEach(() => {
  sessionStore.clear();
  disconnectRealtime();
  made.length = 0;
});

describe('the realtime client of the signed-in account', () => {
  it('is made once per token, with the deployment settings', () => {
    expect(getRealtimeClient()).toBeNull();
    expect(made).toHaveLength(0);

    sessionStore.signIn('token-a', 'a@brindlemoor.test');
    const first = getRealtimeClient();
    expect(getRealtimeClient()).toBe(first);
    expect(made).toHaveLength(1);
    expect(made[0]!.options).toMatchObject({
      broadcaster: 'reverb',
      key: 'brindlemoor-local',
      wsHost: '127.0.0.1',
      wsPort: 8788,
      wssPort: 8788,
      forceTLS: false, // the default deployment is this machine's own service
      enabledTransports: ['ws', 'wss'],
      disableStats: true,
    });
    expect(made[0]!.options.Pusher).toBeTypeOf('function');
  });

  it('is disconnected at once at sign-out and replaced for another account', () => {
    sessionStore.signIn('token-a', 'a@brindlemoor.test');
    getRealtimeClient();
    sessionStore.clear();
    expect(made[0]!.disconnected).toBe(1); // without waiting for the next call
    expect(getRealtimeClient()).toBeNull();

    sessionStore.signIn('token-b', 'b@brindlemoor.test');
    const b = getRealtimeClient();
    sessionStore.signIn('token-c', 'c@brindlemoor.test');
    const c = getRealtimeClient();
    expect(c).not.toBe(b);
    expect(made.map((client) => client.disconnected)).toEqual([1, 1, 0]);
  });

  it('gives a socket id, and the header, only once connected, and never throws', () => {
    expect(realtimeSocketId()).toBeNull();
    expect(socketIdHeader()).toBeUndefined();
    sessionStore.signIn('token-a', 'a@brindlemoor.test');
    getRealtimeClient();
    expect(socketIdHeader()).toBeUndefined();
    made[0]!.socket = '12.34';
    expect(socketIdHeader()).toEqual({ 'X-Socket-ID': '12.34' });
    made[0]!.throws = true;
    expect(realtimeSocketId()).toBeNull();
    expect(() => disconnectRealtime()).not.toThrow();
    expect(realtimeSocketId()).toBeNull();
  });

  it.each([
    ['http', '127.0.0.1', false],
    ['http', 'localhost', false],
    ['http', '[::1]', false],
    ['http', 'realtime.example', true],
    ['http', '127.0.0.1.example', true],
    ['https', '127.0.0.1', true],
    ['https', 'realtime.example', true],
  ])('scheme %s on %s: encrypted %s', (scheme, host, tls) => {
    expect(realtimeUsesTls(scheme, host)).toBe(tls);
  });
});
