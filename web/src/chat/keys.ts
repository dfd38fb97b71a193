// The chat's query keys, one factory each, imported wherever a key is used.
import type { InfiniteData } from '@tanstack/react-query';
import type { ChatGroup, MessageSlice, Paginated } from '../foundation/schemas';
import type { MessageCursor } from './api';

/** Every group list (the unfiltered one and each search) starts with this. */
const GROUPS_ROOT = 'groups';
const MESSAGES_ROOT = 'messages';

/** A group list; the empty search is the one that counts for totals, the tray and alerts. */
export function groupsKey(search = ''): readonly [typeof GROUPS_ROOT, string] {
  return [GROUPS_ROOT, search];
}

/** Prefix of every group list, for invalidating or editing them all. */
export function allGroupsKey(): readonly [typeof GROUPS_ROOT] {
  return [GROUPS_ROOT];
}

/** One group, fetched on its own when it is not in the loaded list. */
export function groupKey(groupId: number): readonly ['group', number] {
  return ['group', groupId];
}

/** The message pages of one group; 0 stands for no group. */
export function messagesKey(groupId: number | null | undefined): readonly [typeof MESSAGES_ROOT, number] {
  return [MESSAGES_ROOT, groupId ?? 0];
}

/** Prefix of every group's message pages. */
export function allMessagesKey(): readonly [typeof MESSAGES_ROOT] {
  return [MESSAGES_ROOT];
}

export type GroupsData = InfiniteData<Paginated<ChatGroup>, number>;
/** Pages in time order: the first holds the oldest loaded messages, the last the newest. */
export type MessagesData = InfiniteData<MessageSlice, MessageCursor>;
