// The hooks the community pages read posts through.
import { keepPreviousData, useInfiniteQuery, useQuery, useQueryClient } from '@tanstack/react-query';
import { categoriesKey, feedKey, postKey, savedPostsKey, trendingKey, type FeedFilters } from '../foundation/post-keys';
import type { Paginated, Post } from '../foundation/schemas';
import { findCachedPost } from './post-caches';
import { fetchCategories, fetchFeedPage, fetchPost, fetchSavedPosts, fetchTrending, feedSearchText } from './posts-api';

export const FEED_STALE_MS = 60_000;
export const TRENDING_STALE_MS = 120_000;
export const POST_STALE_MS = 30_000;
export const CATEGORIES_STALE_MS = 600_000;

// True when the page loads: the first unfiltered feed of a run asks the service for a fresh one.
let feedRefreshPending = true;

export function requestFeedRefresh(): void {
  feedRefreshPending = true;
}

export function isFilteredFeed(filters: FeedFilters): boolean {
  return feedSearchText(filters.search) !== '' || (filters.categoryId ?? 0) !== 0;
}

/** Whether this fetch sends refresh: only page 1 of the unfiltered feed, and only once per request. */
export function takeFeedRefresh(page: number, filters: FeedFilters): boolean {
  if (page !== 1 || isFilteredFeed(filters) || !feedRefreshPending) return false;
  feedRefreshPending = false;
  return true;
}

export function nextPageOf(last: Paginated<unknown>): number | undefined {
  return last.current_page < last.last_page ? last.current_page + 1 : undefined;
}

export function useFeed(filters: FeedFilters = {}) {
  return useInfiniteQuery({
    queryKey: feedKey(filters),
    queryFn: ({ pageParam, signal }) => fetchFeedPage(pageParam, takeFeedRefresh(pageParam, filters), filters, signal),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
    staleTime: FEED_STALE_MS,
    placeholderData: keepPreviousData,
  });
}

export function useTrending(enabled = true) {
  return useQuery({
    queryKey: trendingKey(),
    queryFn: ({ signal }) => fetchTrending(signal),
    staleTime: TRENDING_STALE_MS,
    enabled,
  });
}

export function useSavedPosts() {
  return useInfiniteQuery({
    queryKey: savedPostsKey(),
    queryFn: ({ pageParam }) => fetchSavedPosts(pageParam),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
  });
}

export function usePost(id: number) {
  const client = useQueryClient();
  return useQuery<Post>({
    queryKey: postKey(id),
    queryFn: () => fetchPost(id),
    initialData: () => findCachedPost(client, id),
    // A copy found in a list is as fresh as the list it came from.
    initialDataUpdatedAt: () => client.getQueryState(feedKey())?.dataUpdatedAt || Date.now(),
    staleTime: POST_STALE_MS,
  });
}

export function useCategories() {
  return useQuery({ queryKey: categoriesKey(), queryFn: fetchCategories, staleTime: CATEGORIES_STALE_MS });
}
