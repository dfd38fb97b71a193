// Cuts the dehydrated query cache down to what a restart needs to show at
// once: the newest messages of the most recently used groups and the first
// feed pages, with smaller cuts for larger states.
import type { DehydratedState } from '@tanstack/react-query';
import type { MessageSlice } from './schemas';

export const CACHE_MESSAGE_LISTS = 12;
export const CACHE_MESSAGES_PER_LIST = 150;
export const CACHE_FEED_PAGES = 2;
const MIN_MESSAGES_PER_LIST = 20;

type DehydratedQuery = DehydratedState['queries'][number];

interface Pages<T> {
  pages: T[];
  pageParams: unknown[];
}

function pagesOf<T>(data: unknown): Pages<T> | null {
  if (typeof data !== 'object' || data === null) return null;
  const { pages, pageParams } = data as Partial<Pages<T>>;
  return Array.isArray(pages) && Array.isArray(pageParams) ? { pages, pageParams } : null;
}

function withData(query: DehydratedQuery, data: unknown): DehydratedQuery {
  return { ...query, state: { ...query.state, data } };
}

/** Lists that stop short of the newest message would show a gap at the live edge: they are not kept. */
function reachesNewest(query: DehydratedQuery): boolean {
  const data = pagesOf<MessageSlice>(query.state.data);
  if (!data || !data.pages.every((page) => Array.isArray(page?.messages))) return false;
  return data.pages[data.pages.length - 1]?.hasMoreAfter === false;
}

/** One page of the newest messages, standing in for the page of the newest messages (an empty cursor). */
function newestSlice(query: DehydratedQuery, perList: number): DehydratedQuery {
  const { pages } = pagesOf<MessageSlice>(query.state.data)!;
  const all = pages.flatMap((page) => page.messages);
  const messages = all.slice(Math.max(0, all.length - perList));
  const slice: MessageSlice = {
    messages,
    hasMoreBefore: messages.length < all.length || pages[0]!.hasMoreBefore === true,
    hasMoreAfter: false,
  };
  return withData(query, { pages: [slice], pageParams: [{}] });
}

function firstPages(query: DehydratedQuery, count: number): DehydratedQuery {
  const data = pagesOf(query.state.data);
  if (!data) return query;
  return withData(query, { pages: data.pages.slice(0, count), pageParams: data.pageParams.slice(0, count) });
}

export function shrinkClientState(state: DehydratedState, factor: number): DehydratedState {
  const listCount = Math.floor(CACHE_MESSAGE_LISTS * factor);
  const perList = Math.max(MIN_MESSAGES_PER_LIST, Math.floor(CACHE_MESSAGES_PER_LIST * factor));
  const feedPages = factor >= 0.5 ? CACHE_FEED_PAGES : 1;
  const dropFeedAndNotifications = factor <= 0.2;

  const newestLists = state.queries
    .filter((query) => query.queryKey[0] === 'messages')
    .sort((a, b) => b.state.dataUpdatedAt - a.state.dataUpdatedAt)
    .slice(0, listCount)
    .filter(reachesNewest);
  const keptLists = new Set(newestLists);

  const queries = state.queries.flatMap((query): DehydratedQuery[] => {
    const root = query.queryKey[0];
    if (root === 'messages') return keptLists.has(query) ? [newestSlice(query, perList)] : [];
    if (dropFeedAndNotifications && (root === 'feed' || root === 'notifications')) return [];
    if (root === 'feed') return [firstPages(query, feedPages)];
    return [query];
  });
  return { ...state, queries };
}
