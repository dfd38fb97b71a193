// Records and cache states for the chat data tests, read through the real
// schemas so they have every field the service's records have.
import { chatGroupSchema, messageSchema, type ChatGroup, type Message, type MessageSlice } from '../../foundation/schemas';
import { queryClient } from '../../foundation/query-client';
import { groupsKey, messagesKey, type GroupsData, type MessagesData } from '../keys';

export function message(id: number, fields: Record<string, unknown> = {}): Message {
  return messageSchema.parse({
    id,
    chat_group_id: 1,
    user: { id: 2, name: 'Bea Member' },
    type: 'text',
    content: `message ${id}`,
    reactions: [],
    created_at: `2026-03-01T10:00:${String(id % 60).padStart(2, '0')}.000Z`,
    ...fields,
  });
}

export function group(id: number, fields: Record<string, unknown> = {}): ChatGroup {
  return chatGroupSchema.parse({ id, name: `Group ${id}`, unread_count: 0, ...fields });
}

export function slice(ids: number[], more: Partial<MessageSlice> = {}): MessageSlice {
  return { messages: ids.map((id) => message(id)), hasMoreBefore: false, hasMoreAfter: false, ...more };
}

export function putMessages(groupId: number, pages: MessageSlice[]): void {
  queryClient.setQueryData<MessagesData>(messagesKey(groupId), {
    pages,
    pageParams: pages.map((_, index) => (index === 0 ? {} : { after: index })),
  });
}

export function cachedMessages(groupId: number): MessagesData | undefined {
  return queryClient.getQueryData<MessagesData>(messagesKey(groupId));
}

export function putGroups(groups: ChatGroup[], search = ''): void {
  queryClient.setQueryData<GroupsData>(groupsKey(search), {
    pages: [{ data: groups, current_page: 1, last_page: 1 }],
    pageParams: [1],
  });
}

export function cachedGroups(search = ''): ChatGroup[] {
  return queryClient.getQueryData<GroupsData>(groupsKey(search))?.pages.flatMap((page) => page.data) ?? [];
}
