// Every cached copy of a post: the feeds, the trending list, the saved list and
// the post's own entry. Editors walk them all so a change shows everywhere.
import { useQueryClient, type InfiniteData, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { useCallback } from 'react';
import { cancelFetches, mapPageRows, resumeFetches } from '../foundation/optimistic';
import { allFeedsKey, postKey, savedPostsKey, trendingKey } from '../foundation/post-keys';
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

function updateIn(posts: Post[], id: number, update: PostUpdater): Post[] {
  return posts.some((post) => post.id === id) ? posts.map((post) => (post.id === id ? update(post) : post)) : posts;
}

export function updatePostInCaches(client: QueryClient, id: number, update: PostUpdater): void {
  client.setQueriesData<PostPages>({ queryKey: allFeedsKey() }, (data) => mapPageRows(data, (posts) => updateIn(posts, id, update)));
  client.setQueryData<PostPages>(savedPostsKey(), (data) => mapPageRows(data, (posts) => updateIn(posts, id, update)));
  client.setQueryData<Post[]>(trendingKey(), (list) => (list ? updateIn(list, id, update) : list));
  client.setQueryData<Post>(postKey(id), (post) => (post ? update(post) : post));
}

export function removePostFromCaches(client: QueryClient, id: number): void {
  const without = (posts: Post[]) => (posts.some((post) => post.id === id) ? posts.filter((post) => post.id !== id) : posts);
  client.setQueriesData<PostPages>({ queryKey: allFeedsKey() }, (data) => mapPageRows(data, without));
  client.setQueryData<PostPages>(savedPostsKey(), (data) => mapPageRows(data, without));
  client.setQueryData<Post[]>(trendingKey(), (list) => (list ? without(list) : list));
}

/**
 * A post the service deleted leaves every list and its own entry goes. A list
 * answer on its way may still hold it, so that fetch is cancelled and asked
 * again, now without the post.
 */
export function removeDeletedPost(client: QueryClient, id: number): void {
  const interrupted = cancelFetches(client, [allFeedsKey(), trendingKey(), savedPostsKey()]);
  removePostFromCaches(client, id);
  client.removeQueries({ queryKey: postKey(id), exact: true });
  resumeFetches(interrupted);
}

export function usePostUpdater(): (id: number, update: PostUpdater) => void {
  const client = useQueryClient();
  return useCallback((id, update) => updatePostInCaches(client, id, update), [client]);
}

export function usePostRemover(): (id: number) => void {
  const client = useQueryClient();
  return useCallback((id) => removePostFromCaches(client, id), [client]);
}
