// Live chat while a member is signed in: one public channel per group, every
// event through the gate into the caches. Mounted once by the signed-in frame.
import { useRouterState } from '@tanstack/react-router';
import { useEffect, useRef } from 'react';
import { useMe } from '../foundation/me';
import { queryClient } from '../foundation/query-client';
import { useLatest } from '../foundation/use-latest';
import { loadBlockList, onBlockListLoaded } from './blocks';
import { scrubBlockedMessages } from './cache-editors';
import { groupsKey, type GroupsData } from './keys';
import { flattenPages, useChatGroups } from './queries';
import { getRealtimeClient, type RealtimeClient } from './realtime';
import {
  gatedHandler,
  groupChannelName,
  REALTIME_EVENTS,
  REALTIME_HANDLERS,
  type RealtimeEventKey,
  type SyncContext,
} from './realtime-events';

export { gatedHandler, parseRealtimeMessage, rememberMessageId, REALTIME_EVENTS } from './realtime-events';

export interface RealtimeSubscriptions {
  client: RealtimeClient | null;
  channels: Map<number, string>;
}

const OPEN_GROUP_PATH = /^\/chat\/(\d+)(?:\/|$)/;

export function openGroupFromPath(pathname: string): number | null {
  const match = OPEN_GROUP_PATH.exec(pathname);
  return match ? Number(match[1]) : null;
}

function leaveAll(subs: RealtimeSubscriptions): void {
  for (const name of subs.channels.values()) {
    try {
      subs.client?.leave(name);
    } catch {
      // A channel of a closed connection is gone anyway.
    }
  }
  subs.channels.clear();
}

function join(client: RealtimeClient, groupId: number, ctx: SyncContext): string {
  const name = groupChannelName(groupId);
  const channel = client.channel(name);
  for (const key of Object.keys(REALTIME_EVENTS) as RealtimeEventKey[]) {
    const handler = REALTIME_HANDLERS[key];
    channel.listen(
      REALTIME_EVENTS[key],
      gatedHandler((payload) => handler(ctx, payload, groupId)),
    );
  }
  return name;
}

export function useRealtimeSync(): void {
  const me = useMe();
  const myId = me.data?.user.id ?? null;
  const groups = useChatGroups('');
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const openGroup = openGroupFromPath(pathname);
  const loaded = flattenPages(groups.data);

  const live = useLatest({ myId, openGroup });
  const ctx = useRef<SyncContext>({
    myId: () => live.current.myId,
    openGroupId: () => live.current.openGroup,
    // Read from the cache when an event is applied: a level just set is there before any render.
    groups: () => flattenPages(queryClient.getQueryData<GroupsData>(groupsKey(''))),
  });

  useEffect(() => {
    if (myId === null) return;
    void loadBlockList();
    return onBlockListLoaded(scrubBlockedMessages);
  }, [myId]);

  // Every page of the group list, so every group gets its channel.
  const { hasNextPage, isFetching, isFetchNextPageError, fetchNextPage } = groups;
  useEffect(() => {
    if (hasNextPage && !isFetching && !isFetchNextPageError) void fetchNextPage({ cancelRefetch: false });
  }, [hasNextPage, isFetching, isFetchNextPageError, fetchNextPage]);

  const wanted = new Set(loaded.map((group) => group.id));
  if (openGroup !== null) wanted.add(openGroup);
  const key = [...wanted].sort((a, b) => a - b).join(',');

  const subs = useRef<RealtimeSubscriptions>({ client: null, channels: new Map() });
  useEffect(() => {
    const current = subs.current;
    const client = getRealtimeClient();
    if (client !== current.client) {
      leaveAll(current);
      current.client = client;
    }
    if (!client) return;
    const ids = new Set(key === '' ? [] : key.split(',').map(Number));
    for (const [groupId, name] of [...current.channels]) {
      if (ids.has(groupId)) continue;
      try {
        client.leave(name);
      } catch {
        // Leaving is best effort; the channel is forgotten either way.
      }
      current.channels.delete(groupId);
    }
    for (const groupId of ids) {
      if (!current.channels.has(groupId)) current.channels.set(groupId, join(client, groupId, ctx.current));
    }
  }, [key, myId]);

  useEffect(() => {
    const current = subs.current;
    return () => leaveAll(current);
  }, []);
}
