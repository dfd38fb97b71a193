// The chat caches against the local service on a network: answers and realtime
// frames take 100 ms ± 50 % on their way. In each race a fetch's answer is
// composed and held on its way while a change happens (another member's event
// arrives, or the member's own write is answered); the fetch then lands, and
// the change must still show.
//
// With RACE_ROUNDS set (bench/races/run.mjs), each race instead runs that many
// rounds without holding anything, the change made right after the fetch
// began, as on a member's network, and the misses are written to RACE_REPORT.
import { writeFileSync } from 'node:fs';
import { InfiniteQueryObserver, QueryClientProvider, type QueryKey } from '@tanstack/react-query';
import { renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchNotifications, markNotificationUnread, notificationsKey } from '../foundation/notifications-api';
import { queryClient } from '../foundation/query-client';
import type { ChatGroup, Message, Notification } from '../foundation/schemas';
import { sessionStore } from '../foundation/session';
import { serviceCall, setFaults, stopTestService, tokenFor, MEMBER_EMAIL } from '../foundation/testing/test-service';
import { createMessage, fetchChatGroups, updateNotificationLevel } from './api';
import { flattenMessages, resetToLatest } from './cache-editors';
import { groupsKey, messagesKey, type GroupsData, type MessagesData } from './keys';
import { useDeleteNotification, useMarkNotificationRead } from './notifications/mutations';
import { recordSentMessage } from './outbox/record';
import { flattenPages, messagesQueryOptions, useSetNotificationLevel } from './queries';
import { disconnectRealtime, getRealtimeClient } from './realtime';
import { groupChannelName, REALTIME_EVENTS, REALTIME_HANDLERS, type RealtimeEventKey, type SyncContext } from './realtime-events';

vi.mock('@deployment', async () => {
  const service = await import('../foundation/testing/test-service');
  const { default: deployment } = (await service.deploymentForTestService()) as { default: Record<string, unknown> };
  const realtime = { ...(deployment.realtime as object), port: service.testService().realtimePort };
  return { default: { ...deployment, realtime } };
});

const alerts = vi.hoisted(() => [] as string[]);
vi.mock('../foundation/platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../foundation/platform')>()),
  showDesktopNotification: (title: string) => {
    alerts.push(title);
    return Promise.resolve();
  },
}));

const NETWORK = { base_ms: 100, jitter: 0.5, seed: 7 };
const GROUP = 7;
const WAIT_MS = 15_000;

let other: string;
let myId: number;
let heard = 0;

async function until<T>(read: () => T | null | undefined | false, what: string): Promise<T> {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const value = read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

const ROUNDS = Number(process.env.RACE_ROUNDS ?? 0);

/** The answers of GETs under `path` are composed, then held on their way until `release`. */
async function holdAnswers(path: string): Promise<{ composed: (n?: number) => Promise<void>; release: () => Promise<void> }> {
  if (ROUNDS > 0) return { composed: () => Promise.resolve(), release: () => Promise.resolve() };
  await setFaults({ network: NETWORK, hold_answers_path: path });
  return {
    composed: async (n = 1) => {
      const deadline = Date.now() + WAIT_MS;
      while ((await serviceCall('GET', '_dev/faults')).body.data.held_answers < n) {
        if (Date.now() > deadline) throw new Error(`no answer under ${path} was composed`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    },
    release: () => setFaults({ network: NETWORK }),
  };
}

/** Another member's call; its realtime event reaches this page on the network too. */
async function asOther(method: string, path: string, body?: unknown) {
  const answer = await serviceCall(method, path, { token: other, body });
  if (answer.status >= 300) throw new Error(`${method} ${path} answered ${answer.status}`);
  return answer.body?.data;
}

const post = (content: string): Promise<Message> => asOther('POST', `api/chat-groups/${GROUP}/messages`, { type: 'text', content });

/** Resolves once the page has handled `count` more realtime events. */
async function events(count: number, change: () => Promise<unknown>): Promise<void> {
  const target = heard + count;
  await change();
  await until(() => heard >= target, `${count} realtime events`);
}

function messagesObserver(around?: number) {
  return new InfiniteQueryObserver(queryClient, messagesQueryOptions(GROUP, around));
}

const groupsObserver = () =>
  new InfiniteQueryObserver(queryClient, {
    queryKey: groupsKey(''),
    initialPageParam: 1,
    queryFn: ({ pageParam }) => fetchChatGroups(pageParam as number),
    getNextPageParam: () => undefined,
  });

const cachedMessage = (id: number) => flattenMessages(queryClient.getQueryData<MessagesData>(messagesKey(GROUP))).find((m) => m.id === id);
const listed = (): ChatGroup | undefined => flattenPages(queryClient.getQueryData<GroupsData>(groupsKey(''))).find((g) => g.id === GROUP);

const ctx: SyncContext = {
  myId: () => myId,
  openGroupId: () => null,
  groups: () => flattenPages(queryClient.getQueryData<GroupsData>(groupsKey(''))),
};

const wrapper = ({ children }: { children: ReactNode }) => createElement(QueryClientProvider, { client: queryClient }, children);

beforeAll(async () => {
  other = await tokenFor('bea@brindlemoor.test');
  const token = await tokenFor(MEMBER_EMAIL);
  sessionStore.signIn(token, MEMBER_EMAIL);
  myId = (await serviceCall('GET', 'api/users', { token })).body.data.user.id;
  const client = getRealtimeClient()!;
  const channel = client.channel(groupChannelName(GROUP));
  for (const key of Object.keys(REALTIME_EVENTS) as RealtimeEventKey[]) {
    channel.listen(REALTIME_EVENTS[key], (payload: unknown) => {
      REALTIME_HANDLERS[key](ctx, payload, GROUP);
      heard += 1;
    });
  }
  let subscribed = false;
  channel.subscribed(() => (subscribed = true));
  await until(() => subscribed, 'the group channel');
});
beforeEach(async () => {
  queryClient.clear();
  alerts.length = 0;
  await setFaults({ network: NETWORK });
});
afterAll(async () => {
  queryClient.clear();
  sessionStore.clear();
  disconnectRealtime();
  await stopTestService();
});

async function unreadDuringListFetch(cachedFirst: boolean): Promise<void> {
  const observer = groupsObserver();
  const unsubscribe = observer.subscribe(() => {});
  const before = cachedFirst
    ? ((await until(listed, 'the group list')).unread_count ?? 0)
    : ((await fetchChatGroups(1)).data.find((g) => g.id === GROUP)?.unread_count ?? 0);
  const held = await holdAnswers('api/chat-groups');
  if (cachedFirst) void observer.refetch();
  else {
    queryClient.removeQueries({ queryKey: groupsKey('') });
    void observer.refetch();
  }
  await held.composed();
  let arrived!: Message;
  await events(1, async () => (arrived = await post('counted while the list travels')));
  await held.release();
  await until(() => !observer.getCurrentResult().isFetching && listed(), 'the group list to land');
  unsubscribe();
  expect(listed()).toMatchObject({ unread_count: before + 1, latest_message: expect.objectContaining({ id: arrived.id }) });
}

const RACES: Array<[string, () => Promise<void>]> = [
  ['arrivals while the first page loads', async () => {
    const held = await holdAnswers(`api/chat-groups/${GROUP}/messages`);
    const observer = messagesObserver();
    const unsubscribe = observer.subscribe(() => {});
    await held.composed();
    let arrived!: Message;
    await events(1, async () => (arrived = await post('while the first page loads')));
    await held.release();
    await until(() => observer.getCurrentResult().isSuccess, 'the first page');
    unsubscribe();
    expect(cachedMessage(arrived.id)?.content).toBe('while the first page loads');
  }],

  ['deletion, edit and reaction, and a message posted and deleted, during an older-page fetch', async () => {
    const [deleted, edited, reacted] = [await post('to delete'), await post('to edit'), await post('to react to')];
    const observer = messagesObserver();
    const unsubscribe = observer.subscribe(() => {});
    await until(() => cachedMessage(reacted.id), 'the newest page');
    const held = await holdAnswers(`api/chat-groups/${GROUP}/messages`);
    const older = observer.fetchPreviousPage();
    await held.composed();
    const path = (id: number) => `api/chat-groups/${GROUP}/messages/${id}`;
    let brief!: Message;
    await events(5, async () => {
      await asOther('DELETE', path(deleted.id));
      await asOther('PATCH', path(edited.id), { content: 'edited during the fetch' });
      await asOther('PUT', `${path(reacted.id)}/reaction`, { emoji: '👍' });
      brief = await post('posted and deleted during the fetch');
      await asOther('DELETE', path(brief.id));
    });
    await held.release();
    await older;
    unsubscribe();
    expect(cachedMessage(deleted.id)).toMatchObject({ is_deleted: true, content: null });
    expect(cachedMessage(edited.id)?.content).toBe('edited during the fetch');
    expect(cachedMessage(reacted.id)?.reactions).toEqual([expect.objectContaining({ emoji: '👍', count: 1 })]);
    expect(cachedMessage(brief.id)?.content ?? null).toBeNull();
  }],

  ['another member’s message and the member’s own reply during "Jump to latest" from an older stretch', async () => {
    const newest = await post('newest before the reading');
    const observer = messagesObserver(newest.id - 400);
    const unsubscribe = observer.subscribe(() => {});
    await until(() => observer.getCurrentResult().data?.pages.at(-1)?.hasMoreAfter, 'an older stretch');
    const held = await holdAnswers(`api/chat-groups/${GROUP}/messages`);
    const jump = resetToLatest(GROUP);
    await held.composed();
    let theirs!: Message;
    await events(1, async () => (theirs = await post('while the member jumps')));
    const reply = await createMessage(GROUP, { type: 'text', content: 'my reply from an older stretch', reply_to_id: newest.id - 400 });
    recordSentMessage(GROUP, reply);
    await held.release();
    await jump;
    unsubscribe();
    expect(cachedMessage(theirs.id)?.content).toBe('while the member jumps');
    expect(cachedMessage(reply.id)?.content).toBe('my reply from an older stretch');
  }],

  ['unread count and preview of a new message during a refetch of the group list', () => unreadDuringListFetch(true)],
  ['unread count and preview of a new message during the first group-list answer', () => unreadDuringListFetch(false)],
  ['the notification level set during a poll, and no desktop alert after "Off"', async () => {
    const observer = groupsObserver();
    const unsubscribe = observer.subscribe(() => {});
    await updateNotificationLevel(GROUP, 'all');
    await until(listed, 'the group list');
    const level = renderHook(() => useSetNotificationLevel(), { wrapper });
    const held = await holdAnswers('api/chat-groups');
    void observer.refetch();
    await held.composed();
    await level.result.current.mutateAsync({ groupId: GROUP, level: 'none', previous: 'all' });
    await held.release();
    await until(() => !observer.getCurrentResult().isFetching, 'the poll to land');
    expect(listed()?.notification_level).toBe('none');
    await events(1, () => post('no alert for this one'));
    unsubscribe();
    expect(alerts).toEqual([]);
  }],

  ['"Mark read" and "Delete" during a notification refetch', async () => {
    const key: QueryKey = notificationsKey('all');
    const observer = new InfiniteQueryObserver(queryClient, {
      queryKey: key,
      initialPageParam: 1,
      queryFn: ({ pageParam }) => fetchNotifications(pageParam as number, false),
      getNextPageParam: () => undefined,
    });
    const unsubscribe = observer.subscribe(() => {});
    const rows = () => flattenPages(queryClient.getQueryData<{ pages: { data: Notification[] }[]; pageParams: unknown[] }>(key));
    // Two notifications, unread on the service, whatever earlier rounds did to them.
    const [first, second] = (await fetchNotifications(1, false)).data;
    for (const n of [first!, second!]) await markNotificationUnread(n.notification_id);
    await observer.refetch();
    await until(() => rows().filter((n) => n.read_at === null && [first!.notification_id, second!.notification_id].includes(n.notification_id)).length === 2, 'the two unread notifications');
    const markRead = renderHook(() => useMarkNotificationRead(), { wrapper });
    const remove = renderHook(() => useDeleteNotification(() => undefined), { wrapper });
    const held = await holdAnswers('api/notifications');
    void observer.refetch();
    await held.composed();
    await markRead.result.current.mutateAsync(first!.notification_id);
    await remove.result.current.mutateAsync(second!.notification_id);
    await held.release();
    await until(() => !observer.getCurrentResult().isFetching, 'the refetch to land');
    unsubscribe();
    expect(rows().find((n) => n.notification_id === first!.notification_id)?.read_at).not.toBeNull();
    expect(rows().find((n) => n.notification_id === second!.notification_id)).toBeUndefined();
  }],
];

if (ROUNDS > 0) {
  it(`misses in ${ROUNDS} rounds of each race`, { timeout: ROUNDS * RACES.length * WAIT_MS }, async () => {
    const misses: Record<string, number> = {};
    // A race that could not be set up (a wait that timed out) is no miss; it is told apart.
    const errors: Record<string, string[]> = {};
    for (let round = 0; round < ROUNDS; round++) {
      for (const [name, race] of RACES) {
        queryClient.clear();
        alerts.length = 0;
        misses[name] ??= 0;
        try {
          await race();
        } catch (error) {
          if ((error as Error).name === 'AssertionError') misses[name] += 1;
          else (errors[name] ??= []).push((error as Error).message);
        }
      }
    }
    writeFileSync(process.env.RACE_REPORT ?? 'race-misses.json', JSON.stringify({ rounds: ROUNDS, network: NETWORK, misses, errors }, null, 2));
  });
} else {
  describe('a change while a fetch of its list is on its way survives the fetch', () => {
    it.each(RACES)('%s', (_name, race) => race());
  });
}
