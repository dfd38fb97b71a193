// Every cached copy of a post: the feeds, the trending list, the saved list and
// the post's own entry. Editors walk them all so a change shows everywhere.
import { useQueryClient, type InfiniteData, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { useCallback } from 'react';
import { cancelFetches, mapPageRows, resumeFetches } from '../foundation/optimistic';
import { allFeedsKey, postKey, savedPostsKey, trendingKey } from '../foundation/post-keys';
import { postListKeys, removePostsFromLists } from '../foundation/post-removal';
import type { Paginated, Post } from '../foundation/schemas';

export type PostPages = InfiniteData<Paginated<Post>, unknown>;

/** The posts of every page in page order, first copy of an id winning, hidden posts left out. */
export function flattenPostPages(data: PostPages | undefined): Post[] {
  if (!data) return [];
  const seen = new Set<number>();
  const posts: Post[] = [];
  for (const page of data.pages) {
    for (const post of page.data) {
      if (post.is_hidden || seen.has(post.id)) continue;
      seen.add(post.id);
      posts.push(post);
    }
  }
  return posts;
}

export function findCachedPost(client: QueryClient, id: number): Post | undefined {
  for (const [, data] of client.getQueriesData<PostPages>({ queryKey: allFeedsKey() })) {
    const found = flattenPostPages(data).find((post) => post.id === id);
    if (found) return found;
  }
  const trending = client.getQueryData<Post[]>(trendingKey())?.find((post) => post.id === id);
  if (trending) return trending;
  return flattenPostPages(client.getQueryData<PostPages>(savedPostsKey())).find((post) => post.id === id);
}

export type PostUpdater = (post: Post) => Post;

/** Every query that may hold a copy of the post. */
export function postCacheKeys(id: number): QueryKey[] {
  return [allFeedsKey(), trendingKey(), savedPostsKey(), postKey(id)];
}

const holds = (posts: Post[], id: number) => posts.some((post) => post.id === id);
const updateIn = (posts: Post[], id: number, update: PostUpdater) => posts.map((post) => (post.id === id ? update(post) : post));

/**
 * Edits the post in every copy. A list without it is not written (an updater's
 * undefined writes nothing): a write counts as fresh data and would take back
 * an invalidation or the staleness of a list that the edit never touched.
 */
export function updatePostInCaches(client: QueryClient, id: number, update: PostUpdater): void {
  const inPages = (data: PostPages | undefined) =>
    data?.pages.some((page) => holds(page.data, id)) ? mapPageRows(data, (posts) => updateIn(posts, id, update)) : undefined;
  client.setQueriesData<PostPages>({ queryKey: allFeedsKey() }, inPages);
  client.setQueryData<PostPages>(savedPostsKey(), inPages);
  client.setQueryData<Post[]>(trendingKey(), (list) => (list && holds(list, id) ? updateIn(list, id, update) : undefined));
  client.setQueryData<Post>(postKey(id), (post) => (post ? update(post) : undefined));
}

export function removePostFromCaches(client: QueryClient, id: number): void {
  removePostsFromLists(client, (post) => post.id === id);
}

/**
 * A post the service deleted leaves every list and its own entry goes. A list
 * answer on its way may still hold it, so that fetch is cancelled and asked
 * again, now without the post.
 */
export function removeDeletedPost(client: QueryClient, id: number): void {
  const interrupted = cancelFetches(client, postListKeys());
  removePostFromCaches(client, id);
  client.removeQueries({ queryKey: postKey(id), exact: true });
  resumeFetches(interrupted);
}

export function usePostUpdater(): (id: number, update: PostUpdater) => void {
  const client = useQueryClient();
  return useCallback((id, update) => updatePostInCaches(client, id, update), [client]);
}
