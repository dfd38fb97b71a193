// The chat calls of the product's service. Everything chat-related above this
// module reaches the service through these functions; none builds a chat
// address itself.
import { api } from '../foundation/api-client';
import {
  chatGroupSchema,
  mentionableSchema,
  messageSchema,
  messagesPageSchema,
  paginatedSchema,
  reactionsResultSchema,
  type ChatGroup,
  type Mentionable,
  type Message,
  type MessageSlice,
  type NotificationLevel,
  type Paginated,
  type ReactionsResult,
} from '../foundation/schemas';
import { realtimeSocketId } from './realtime';

export { reactionsResultSchema, type ReactionsResult };

/** Asks the service for the second version of the group and message records. */
export const CHAT_API_VERSION = 2;
export const GROUPS_PAGE_SIZE = 15;
export const MESSAGE_PAGE_LIMIT = 50;
export const MENTIONABLES_PAGE_SIZE = 15;

/** At most one of the three is set; the empty cursor asks for the newest page. */
export interface MessageCursor {
  before?: number;
  after?: number;
  around?: number;
}

export interface MessageMedia {
  url: string;
  width?: number;
  height?: number;
  thumbnail?: string;
  duration_ms?: number;
  waveform?: number[];
}

/** What a new message sends; absent fields are left out of the JSON. */
export interface MessageBody {
  type: 'text' | 'image' | 'video' | 'audio';
  content?: string;
  media?: MessageMedia;
  reply_to_id?: number;
}

/** The current socket's id as a header, so the service leaves this socket out of the change's event. */
export function socketIdHeader(): Record<string, string> | undefined {
  const id = realtimeSocketId();
  return id ? { 'X-Socket-ID': id } : undefined;
}

const groupPath = (groupId: number) => `api/chat-groups/${groupId}`;
const messagePath = (groupId: number, messageId: number) => `${groupPath(groupId)}/messages/${messageId}`;

const groupsPageSchema = paginatedSchema(chatGroupSchema);
const mentionablesPageSchema = paginatedSchema(mentionableSchema);

export function fetchChatGroups(page: number, search = ''): Promise<Paginated<ChatGroup>> {
  return api.get('api/chat-groups', {
    query: { page, per_page: GROUPS_PAGE_SIZE, search, version: CHAT_API_VERSION },
    schema: groupsPageSchema,
  });
}

export function fetchChatGroup(groupId: number): Promise<ChatGroup> {
  return api.get(groupPath(groupId), {
    query: { messages: 0, version: CHAT_API_VERSION },
    schema: chatGroupSchema,
  });
}

export async function fetchMessages(
  groupId: number,
  cursor: MessageCursor = {},
  limit: number = MESSAGE_PAGE_LIMIT,
  signal?: AbortSignal,
): Promise<MessageSlice> {
  const page = await api.get(`${groupPath(groupId)}/messages`, {
    query: {
      limit,
      before_id: cursor.before,
      after_id: cursor.after,
      around_id: cursor.around,
      version: CHAT_API_VERSION,
    },
    raw: true,
    schema: messagesPageSchema,
    signal,
  });
  return {
    messages: page.data,
    hasMoreBefore: page.meta?.has_more_before ?? false,
    hasMoreAfter: page.meta?.has_more_after ?? false,
  };
}

export async function updateNotificationLevel(groupId: number, level: NotificationLevel): Promise<void> {
  await api.patch(`${groupPath(groupId)}/notification-level`, { level });
}

export function createMessage(groupId: number, body: MessageBody): Promise<Message> {
  return api.post(`${groupPath(groupId)}/messages`, body, { schema: messageSchema, headers: socketIdHeader() });
}

export function updateMessage(groupId: number, messageId: number, content: string): Promise<Message> {
  return api.patch(messagePath(groupId, messageId), { content }, { schema: messageSchema, headers: socketIdHeader() });
}

export async function deleteMessage(groupId: number, messageId: number): Promise<void> {
  await api.delete(messagePath(groupId, messageId), { headers: socketIdHeader() });
}

/** An emoji sets the member's one reaction; null takes it away. */
export function setReaction(groupId: number, messageId: number, emoji: string | null): Promise<ReactionsResult> {
  const path = `${messagePath(groupId, messageId)}/reaction`;
  const options = { schema: reactionsResultSchema, headers: socketIdHeader() };
  return emoji === null ? api.delete(path, options) : api.put(path, { emoji }, options);
}

export async function sendTyping(groupId: number): Promise<void> {
  await api.post(`${groupPath(groupId)}/typing`, undefined, { headers: socketIdHeader() });
}

export async function markMessagesRead(groupId: number, messageIds: readonly number[]): Promise<void> {
  await api.post(`${groupPath(groupId)}/messages/read`, { message_ids: messageIds });
}

export async function markGroupRead(groupId: number): Promise<void> {
  await api.post(`${groupPath(groupId)}/read`);
}

export function fetchChatMentionables(groupId: number, q: string, page = 1): Promise<Paginated<Mentionable>> {
  return api.get(`${groupPath(groupId)}/mentionable-users`, {
    query: { page, per_page: MENTIONABLES_PAGE_SIZE, q },
    schema: mentionablesPageSchema,
  });
}
