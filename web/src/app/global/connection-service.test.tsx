// The connection state against the local service's realtime server, with the
// real client: its first connection fetches nothing again, a cut one does.
import { renderHook, waitFor } from '@testing-library/react';
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { disconnectRealtime, getRealtimeClient, pusherConnectionOf } from '../../chat/realtime';
import { queryClient } from '../../foundation/query-client';
import { sessionStore } from '../../foundation/session';
import { MEMBER_EMAIL, serviceCall, stopTestService, tokenFor } from '../../foundation/testing/test-service';
import { useConnectionState } from './connection-state';

vi.mock('@deployment', async () => {
  const service = await import('../../foundation/testing/test-service');
  const { default: deployment } = (await service.deploymentForTestService()) as { default: Record<string, unknown> };
  const realtime = { ...(deployment.realtime as object), port: service.testService().realtimePort };
  return { default: { ...deployment, realtime } };
});

const RECONNECT_MS = 20_000;

beforeAll(async () => {
  sessionStore.signIn(await tokenFor(MEMBER_EMAIL), MEMBER_EMAIL);
});
afterAll(async () => {
  sessionStore.clear();
  disconnectRealtime();
  await stopTestService();
});

it('the first connection refetches nothing; a cut and a reconnection refetch everything once', async () => {
  const invalidate = vi.spyOn(queryClient, 'invalidateQueries').mockResolvedValue();
  // The client starts connecting as it is made.
  const connection = pusherConnectionOf(getRealtimeClient())!;
  const states = [connection.state];
  connection.bind('state_change', ({ current }) => states.push(current));

  const { result } = renderHook(() => useConnectionState());
  await waitFor(() => expect(result.current.state).toBe('connected'), { timeout: RECONNECT_MS });
  expect(states).toEqual(['connecting', 'connected']);
  expect(invalidate).not.toHaveBeenCalled();

  const dropped = await serviceCall('POST', '_dev/realtime/drop', { body: { refuse_ms: 0 } });
  expect(dropped.status).toBe(200);
  await waitFor(() => expect(states.slice(2)).toContain('connected'), { timeout: RECONNECT_MS });
  expect(states[2]).not.toBe('connected');
  expect(invalidate).toHaveBeenCalledTimes(1);
}, 60_000);
