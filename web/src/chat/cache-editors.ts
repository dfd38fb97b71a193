// Edits of the chat caches in place, for what happens outside a fetch: a
// realtime event, a sent message, a deletion, a block. Every edit is
// synchronous and goes through `changeCache`, so that a fetch already on its
// way does not write over it; an edit that changes nothing leaves the cached
// objects as they were, and each one, applied again to a copy that already
// has it, changes nothing.
import { changeCache, fetchOutside, trackCacheChanges } from '../foundation/cache-changes';
import { queryClient } from '../foundation/query-client';
import type { ChatGroup, Message, MessageSlice } from '../foundation/schemas';
import { fetchMessages } from './api';
import { allGroupsKey, allMessagesKey, groupKey, messagesKey, type GroupsData, type MessagesData } from './keys';
import { withoutBlocked } from './message-text';
import { isDeletedLocally } from './versions';
import { stopVoiceNoteFor } from './voice/player';

trackCacheChanges(queryClient);

export type AppendResult = 'uncached' | 'duplicate' | 'detached' | 'added';

type MessageFn = (message: Message) => Message;

/** True when the newest page is loaded: its last page says there is nothing after it. */
export function isAtLiveEdge(data: MessagesData | undefined): boolean {
  const last = data?.pages.at(-1);
  return last !== undefined && !last.hasMoreAfter;
}

function messagesData(groupId: number): MessagesData | undefined {
  return queryClient.getQueryData<MessagesData>(messagesKey(groupId));
}

function holds(data: MessagesData, messageId: number): boolean {
  return data.pages.some((page) => page.messages.some((message) => message.id === messageId));
}

/**
 * Drops the group's cached pages when they cannot serve the conversation that
 * is opening: without the target message, or (without a target) away from the
 * live edge. The query then starts from its first page.
 */
export function pruneMessagesCache(groupId: number, targetMessageId?: number | null): void {
  const data = messagesData(groupId);
  if (!data) return;
  const fits = targetMessageId != null ? holds(data, targetMessageId) : isAtLiveEdge(data);
  if (!fits) queryClient.removeQueries({ queryKey: messagesKey(groupId), exact: true });
}

/** Replaces the group's pages with the newest page alone, with what arrived while it was fetched. */
export async function resetToLatest(groupId: number): Promise<void> {
  const fetch = fetchOutside<MessagesData>(queryClient, messagesKey(groupId));
  let page: MessageSlice;
  try {
    page = await fetchMessages(groupId, {});
  } catch (error) {
    fetch.end();
    throw error;
  }
  // A page fetch still under way would otherwise land on the pages it started from.
  await queryClient.cancelQueries({ queryKey: messagesKey(groupId), exact: true });
  fetch.write({ pages: [page], pageParams: [{}] });
}

/** The conversation's display order: server time as text, then id. */
export function byTimeThenId(a: Message, b: Message): number {
  const left = a.created_at ?? '';
  const right = b.created_at ?? '';
  if (left !== right) return left < right ? -1 : 1;
  return a.id - b.id;
}

/** Every cached message once (a later page's copy wins), in display order. */
export function flattenMessages(data: MessagesData | undefined): Message[] {
  if (!data) return [];
  const byId = new Map<number, Message>();
  for (const page of data.pages) for (const message of page.messages) byId.set(message.id, message);
  return [...byId.values()].sort(byTimeThenId);
}

interface Flattened {
  data: MessagesData;
  messages: Message[];
  ids: Set<number>;
}

/**
 * The messages that `next` adds to `last`'s list, when that is all it changes:
 * the same pages, the newest one grown at its end by messages not held before
 * and after every one held, in order. Null otherwise.
 */
function addedAtEnd(last: Flattened, next: MessagesData): Message[] | null {
  const before = last.data.pages;
  const after = next.pages;
  if (before.length !== after.length || after.length === 0) return null;
  for (let i = 0; i < after.length - 1; i++) if (before[i] !== after[i]) return null;
  const was = before[before.length - 1]!.messages;
  const now = after[after.length - 1]!.messages;
  if (now.length < was.length) return null;
  for (let i = 0; i < was.length; i++) if (was[i] !== now[i]) return null;
  const added = now.slice(was.length);
  const fresh = new Set<number>();
  let tail = last.messages[last.messages.length - 1];
  for (const message of added) {
    if (last.ids.has(message.id) || fresh.has(message.id) || (tail && byTimeThenId(tail, message) >= 0)) return null;
    fresh.add(message.id);
    tail = message;
  }
  return added;
}

/**
 * `flattenMessages` for the successive data of one query. A live arrival
 * changes only the end of the newest page: the last list is then extended
 * instead of merging and sorting the whole cache again at every message.
 */
export function createMessageFlattener(): (data: MessagesData | undefined) => Message[] {
  let last: Flattened | null = null;
  return (data) => {
    if (!data) {
      last = null;
      return [];
    }
    if (last?.data === data) return last.messages;
    const added = last ? addedAtEnd(last, data) : null;
    if (last && added) {
      for (const message of added) last.ids.add(message.id);
      last = { data, messages: added.length > 0 ? last.messages.concat(added) : last.messages, ids: last.ids };
    } else {
      const messages = flattenMessages(data);
      last = { data, messages, ids: new Set(messages.map((message) => message.id)) };
    }
    return last.messages;
  };
}

/** The pages with `message` after the newest one, when the newest page is loaded and lacks it. */
function appendedAtLiveEdge(data: MessagesData, message: Message): MessagesData {
  if (data.pages.length === 0 || holds(data, message.id) || !isAtLiveEdge(data)) return data;
  const pages = data.pages.slice();
  const last = pages[pages.length - 1]!;
  // A deletion seen before the message itself (both while a fetch travelled) stays a deletion.
  const shown = isDeletedLocally(message.id) ? tombstone(message) : message;
  pages[pages.length - 1] = { ...last, messages: [...last.messages, shown] };
  return { ...data, pages };
}

/**
 * Adds a new message after the newest loaded one, when the newest page is
 * loaded; what a fetch on its way (the first page, the newest page of a jump)
 * brings gets it too.
 */
export function appendAtLiveEdge(groupId: number, message: Message): AppendResult {
  const data = messagesData(groupId);
  const result: AppendResult =
    !data || data.pages.length === 0 ? 'uncached' : holds(data, message.id) ? 'duplicate' : isAtLiveEdge(data) ? 'added' : 'detached';
  if (result !== 'duplicate') changeCache<MessagesData>(queryClient, messagesKey(groupId), (cached) => appendedAtLiveEdge(cached, message));
  return result;
}

function mapPages(pages: MessageSlice[], fn: (messages: Message[]) => Message[]): MessageSlice[] | null {
  let changed = false;
  const next = pages.map((page) => {
    const messages = fn(page.messages);
    if (messages === page.messages) return page;
    changed = true;
    return { ...page, messages };
  });
  return changed ? next : null;
}

/** Keeps the list object when fn returned every message unchanged. */
function mapMessages(messages: Message[], fn: MessageFn): Message[] {
  let changed = false;
  const next = messages.map((message) => {
    const mapped = fn(message);
    if (mapped !== message) changed = true;
    return mapped;
  });
  return changed ? next : messages;
}

function mapMessagesData(data: MessagesData, fn: (messages: Message[]) => Message[]): MessagesData {
  if (!data.pages) return data;
  const pages = mapPages(data.pages, fn);
  return pages ? { ...data, pages } : data;
}

/** Applies fn to every cached message of the group; unchanged pages stay the same objects. */
export function mapCachedMessages(groupId: number, fn: MessageFn): void {
  changeCache<MessagesData>(queryClient, messagesKey(groupId), (data) => mapMessagesData(data, (messages) => mapMessages(messages, fn)));
}

export function findCachedMessage(groupId: number, messageId: number): Message | undefined {
  const data = messagesData(groupId);
  let found: Message | undefined;
  // The later page's copy is the current one, as in the display order.
  for (const page of data?.pages ?? []) {
    for (const message of page.messages) if (message.id === messageId) found = message;
  }
  return found;
}

/** The lists with fn applied to the group; the same object when fn changed nothing. */
function mapGroupInList(data: GroupsData, groupId: number, fn: (group: ChatGroup) => ChatGroup): GroupsData {
  if (!data.pages) return data;
  const pages = data.pages.map((page) => {
    let changed = false;
    const groups = page.data.map((group) => {
      if (group.id !== groupId) return group;
      const next = fn(group);
      if (next !== group) changed = true;
      return next;
    });
    return changed ? { ...page, data: groups } : page;
  });
  return pages.every((page, index) => page === data.pages[index]) ? data : { ...data, pages };
}

/**
 * Applies fn to the group in every cached group list, and in what a list
 * fetch on its way brings; fn answers the group unchanged when it already
 * holds the change.
 */
export function updateGroupInLists(groupId: number, fn: (group: ChatGroup) => ChatGroup): void {
  changeCache<GroupsData>(queryClient, allGroupsKey(), (data) => mapGroupInList(data, groupId, fn));
}

function withLatest(group: ChatGroup, messageId: number, fn: MessageFn): ChatGroup {
  const latest = group.latest_message;
  if (!latest || latest.id !== messageId) return group;
  const next = fn(latest);
  return next === latest ? group : { ...group, latest_message: next };
}

/** Applies fn to the message in the group's pages and wherever it shows as a group's latest message. */
export function updateMessageEverywhere(groupId: number, messageId: number, fn: MessageFn): void {
  mapCachedMessages(groupId, (message) => (message.id === messageId ? fn(message) : message));
  updateGroupInLists(groupId, (group) => withLatest(group, messageId, fn));
  changeCache<ChatGroup>(queryClient, groupKey(groupId), (group) => withLatest(group, messageId, fn));
}

/**
 * The service's copy of a message, keeping the read state this page already
 * knows. A deletion stays; so does, for a copy that came by realtime
 * (`'event'`), a cached copy the service edited later (fetched while the
 * event travelled). The answer to the member's own edit replaces the copy
 * edited here, whose edit time is this machine's.
 */
export function mergeServerMessage(groupId: number, message: Message, from: 'event' | 'answer' = 'event'): void {
  updateMessageEverywhere(groupId, message.id, (cached) => {
    if (cached.is_deleted) return cached;
    if (from === 'event' && cached.edited_at && message.edited_at && cached.edited_at > message.edited_at) return cached;
    return {
      ...message,
      is_read: cached.is_read ?? message.is_read,
      read_at: cached.read_at ?? message.read_at,
    };
  });
}

/** What is left of a deleted message. */
export function tombstone(message: Message): Message {
  return {
    ...message,
    is_deleted: true,
    content: null,
    media_url: null,
    thumbnail_url: null,
    transcript: null,
    waveform: null,
    link_preview: null,
    reply_to: null,
    reactions: [],
  };
}

/** The message becomes a tombstone everywhere and every quote of it shows as deleted. */
export function deleteMessageLocally(groupId: number, messageId: number): void {
  stopVoiceNoteFor(messageId);
  updateMessageEverywhere(groupId, messageId, (message) => (message.is_deleted && message.content === null ? message : tombstone(message)));
  mapCachedMessages(groupId, (message) => {
    const quote = message.reply_to;
    if (!quote || quote.id !== messageId || quote.is_deleted) return message;
    return {
      ...message,
      reply_to: { ...quote, is_deleted: true, content: null, media_url: null, thumbnail_url: null },
    };
  });
}

function senderId(message: Message): number | null {
  return message.user?.id ?? message.user_id ?? null;
}

/**
 * Takes blocked members' messages (and quotes of them) out of every cached
 * message list; group lists whose latest message is a blocked member's are
 * fetched again so the service names a new latest message.
 */
export function scrubBlockedMessages(blockedIds: ReadonlySet<number>): void {
  if (blockedIds.size === 0) return;
  const isBlocked = (userId: number | null | undefined) => userId != null && blockedIds.has(userId);
  changeCache<MessagesData>(queryClient, allMessagesKey(), (data) => mapMessagesData(data, (messages) => withoutBlocked(messages, isBlocked)));
  const stale = queryClient.getQueriesData<GroupsData>({ queryKey: allGroupsKey() }).some(([, data]) =>
    data?.pages?.some((page) =>
      page.data.some((group) => group.latest_message != null && isBlocked(senderId(group.latest_message))),
    ),
  );
  if (stale) void queryClient.invalidateQueries({ queryKey: allGroupsKey() });
}
