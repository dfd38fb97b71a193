// Query-cache states for the cache tests and the benchmark, built through a
// real query client so they have the library's own dehydrated form.
import { dehydrate, QueryClient, type DehydratedState } from '@tanstack/react-query';
import type { MessageSlice } from '../schemas';
import { shouldPersistQuery } from '../persisted-cache';

export interface ListSpec {
  groupId: number;
  updatedAt: number;
  /** Message counts of the pages, older pages first. */
  pages: number[];
  hasMoreBefore?: boolean;
  hasMoreAfter?: boolean;
  missingTarget?: boolean;
  /** Characters of text per message. */
  textSize?: number;
}

export function messageRecord(id: number, groupId: number, textSize = 40) {
  return {
    id,
    chat_group_id: groupId,
    user_id: 2,
    user: { id: 2, name: 'Bea Member', profile_image_url: null, has_emberline: false },
    type: 'text',
    content: `message ${id} `.padEnd(textSize, 'x'),
    reactions: [],
    is_deleted: false,
    created_at: '2026-03-01T10:00:00.000Z',
  };
}

export function messagePages(spec: ListSpec) {
  let nextId = 1;
  const pages: MessageSlice[] = spec.pages.map((count, index) => ({
    messages: Array.from(
      { length: count },
      () => messageRecord(nextId++, spec.groupId, spec.textSize) as unknown as MessageSlice['messages'][number],
    ),
    hasMoreBefore: index === 0 ? (spec.hasMoreBefore ?? false) : true,
    hasMoreAfter: index === spec.pages.length - 1 ? (spec.hasMoreAfter ?? false) : true,
    ...(spec.missingTarget ? { missingTarget: true } : {}),
  }));
  return { pages, pageParams: spec.pages.map((_, index) => (index === 0 ? { around: 5 } : { after: index })) };
}

export function meRecord(email: string) {
  return { user: { id: 1, name: 'Ada Member', email }, unread_count: 3 };
}

export function feedPages(count: number, postsPerPage = 10) {
  return {
    pages: Array.from({ length: count }, (_, page) => ({
      data: Array.from({ length: postsPerPage }, (_, index) => ({
        type: 'POST',
        id: page * postsPerPage + index + 1,
        content: 'A post about the community, with a few words in it.',
        user: { id: 3, name: 'Cal Member' },
        likes_count: 4,
        comments_count: 2,
      })),
      current_page: page + 1,
      last_page: 9,
    })),
    pageParams: Array.from({ length: count }, (_, page) => page + 1),
  };
}

export interface StateSpec {
  me?: string | null;
  lists?: ListSpec[];
  feedPages?: number;
  notifications?: boolean;
  extra?: [readonly unknown[], unknown][];
}

/** Fills a client with the queries described, as if each had been fetched. */
export function fillClient(client: QueryClient, spec: StateSpec): QueryClient {
  if (spec.me) client.setQueryData(['me'], meRecord(spec.me));
  for (const list of spec.lists ?? []) {
    client.setQueryData(['messages', list.groupId], messagePages(list), { updatedAt: list.updatedAt });
  }
  if (spec.feedPages) client.setQueryData(['feed', '', 0], feedPages(spec.feedPages));
  if (spec.notifications) {
    client.setQueryData(['notifications', 'all'], {
      pages: [{ data: [{ notification_id: 'n1', type_id: 1 }], current_page: 1, last_page: 1 }],
      pageParams: [1],
    });
  }
  for (const [key, data] of spec.extra ?? []) client.setQueryData(key, data);
  return client;
}

export function dehydratedState(spec: StateSpec): DehydratedState {
  return dehydrate(fillClient(new QueryClient(), spec), { shouldDehydrateQuery: shouldPersistQuery });
}
