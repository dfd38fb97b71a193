// The chat's queries: the group lists, one group, a group's message pages and
// the per-group notification level.
import {
  infiniteQueryOptions,
  useInfiniteQuery,
  useMutation,
  useQuery,
  type InfiniteData,
} from '@tanstack/react-query';
import { ApiError, errorMessage } from '../foundation/api-error';
import { changeCache, keepUntilSettled } from '../foundation/cache-changes';
import { queryClient } from '../foundation/query-client';
import type { ChatGroup, MessageSlice, NotificationLevel } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { fetchChatGroup, fetchChatGroups, fetchMessages, MESSAGE_PAGE_LIMIT, updateNotificationLevel, type MessageCursor } from './api';
import { updateGroupInLists } from './cache-editors';
import { groupKey, groupsKey, messagesKey, type MessagesData } from './keys';

export const GROUPS_STALE_MS = 15_000;
export const GROUPS_POLL_MS = 45_000;
export const GROUP_STALE_MS = 60_000;

export interface NotificationLevelRow {
  value: NotificationLevel;
  label: string;
  hint: string;
}

/** The choices offered wherever a group's notification level is picked. */
export const NOTIFICATION_LEVELS: readonly NotificationLevelRow[] = [
  { value: 'all', label: 'All messages', hint: 'Mentions and the daily chat digest' },
  { value: 'mentions', label: 'Mentions only', hint: 'Only when someone @mentions you' },
  { value: 'none', label: 'Off', hint: 'No notifications from this group' },
];

/** All items of all pages, in page order. */
export function flattenPages<T>(data: InfiniteData<{ data: T[] }, unknown> | undefined): T[] {
  return data ? data.pages.flatMap((page) => page.data) : [];
}

export function useChatGroups(search = '') {
  return useInfiniteQuery({
    queryKey: groupsKey(search),
    initialPageParam: 1,
    queryFn: ({ pageParam }) => fetchChatGroups(pageParam, search),
    getNextPageParam: (last) => (last.current_page < last.last_page ? last.current_page + 1 : undefined),
    staleTime: GROUPS_STALE_MS,
    // Polled only while the page is visible (the library's default for intervals).
    refetchInterval: GROUPS_POLL_MS,
  });
}

/** Unread messages over the loaded groups of the unfiltered list; keeps that list polled. */
export function useTotalChatUnread(): number {
  const { data } = useChatGroups('');
  return flattenPages(data).reduce((sum, group) => sum + (group.unread_count ?? 0), 0);
}

export function useChatGroup(groupId: number, enabled: boolean) {
  return useQuery({
    queryKey: groupKey(groupId),
    queryFn: () => fetchChatGroup(groupId),
    staleTime: GROUP_STALE_MS,
    enabled,
  });
}

/** One page of messages; a target that no longer exists gives the newest page, marked. */
export async function fetchMessagesPage(
  groupId: number,
  cursor: MessageCursor,
  signal?: AbortSignal,
): Promise<MessageSlice> {
  try {
    return await fetchMessages(groupId, cursor, MESSAGE_PAGE_LIMIT, signal);
  } catch (error) {
    if (cursor.around === undefined || !(error instanceof ApiError) || error.status !== 404) throw error;
    const latest = await fetchMessages(groupId, {}, MESSAGE_PAGE_LIMIT, signal);
    return { ...latest, missingTarget: true };
  }
}

/** A group's message pages, the first around `targetMessageId` when given, else the newest. */
export function messagesQueryOptions(groupId: number, targetMessageId?: number | null) {
  return infiniteQueryOptions<MessageSlice, Error, MessagesData, ReturnType<typeof messagesKey>, MessageCursor>({
    queryKey: messagesKey(groupId),
    initialPageParam: (targetMessageId != null ? { around: targetMessageId } : {}) as MessageCursor,
    queryFn: ({ pageParam, signal }) => fetchMessagesPage(groupId, pageParam, signal),
    getPreviousPageParam: (first): MessageCursor | undefined => {
      const oldest = first.messages[0];
      return first.hasMoreBefore && oldest ? { before: oldest.id } : undefined;
    },
    getNextPageParam: (last): MessageCursor | undefined => {
      const newest = last.messages.at(-1);
      return last.hasMoreAfter && newest ? { after: newest.id } : undefined;
    },
    // New messages arrive through the live edge, paging and the jump to the newest, never a refetch.
    staleTime: Infinity,
    refetchOnWindowFocus: false,
  });
}

export function useMessages(groupId: number | null | undefined, targetMessageId?: number | null) {
  const id = groupId ?? 0;
  return useInfiniteQuery({ ...messagesQueryOptions(id, targetMessageId), enabled: id !== 0 });
}

export interface SetNotificationLevelVariables {
  groupId: number;
  level: NotificationLevel;
  previous: NotificationLevel;
}

const LEVEL_SET: Record<NotificationLevel, string> = {
  all: 'Notifications on',
  mentions: 'Notifying for mentions only',
  none: 'Notifications off',
};

function writeLevel(groupId: number, level: NotificationLevel): void {
  const set = (group: ChatGroup) => (group.notification_level === level ? group : { ...group, notification_level: level });
  updateGroupInLists(groupId, set);
  changeCache<ChatGroup>(queryClient, groupKey(groupId), set);
}

export function useSetNotificationLevel() {
  return useMutation({
    mutationFn: ({ groupId, level }: SetNotificationLevelVariables) => updateNotificationLevel(groupId, level),
    // A list poll under way, or one begun before the service has the new level, must not bring the old one back.
    onMutate: ({ groupId, level }) => ({ settled: keepUntilSettled(queryClient, () => writeLevel(groupId, level))[1] }),
    onSuccess: (_answer, { level }) => {
      toast.success(LEVEL_SET[level]);
    },
    onError: (error, { groupId, previous }) => {
      writeLevel(groupId, previous);
      toast.error(errorMessage(error, 'Could not change notifications for this group.'));
    },
    onSettled: (_answer, error, _vars, context) => context?.settled(error),
  });
}
