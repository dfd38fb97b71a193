// Taking posts out of every cached list of posts (each feed, the trending list,
// the saved list). It sits below the chat and the community alike: the post
// card removes a post it deleted, and the chat's hide-and-block flow a hidden
// post or every post of a member just blocked.
import type { InfiniteData, QueryClient } from '@tanstack/react-query';
import { mapPageRows } from './optimistic';
import { allFeedsKey, allPostEntriesKey, savedPostsKey, trendingKey } from './post-keys';
import type { Paginated, Post } from './schemas';

type PostPages = InfiniteData<Paginated<Post>, unknown>;

/** Every list query that may hold a post, by key prefix. */
export function postListKeys() {
  return [allFeedsKey(), trendingKey(), savedPostsKey()];
}

/**
 * Removes the posts that `drops` picks from every cached list. A list that
 * holds none of them is not written (an updater's undefined writes nothing),
 * so it keeps its own freshness; one that changed counts as written now, and
 * a caller that wants it fetched again invalidates it after this.
 */
export function removePostsFromLists(client: QueryClient, drops: (post: Post) => boolean): void {
  const fromPages = (data: PostPages | undefined) =>
    data?.pages.some((page) => page.data.some(drops)) ? mapPageRows(data, (posts) => posts.filter((post) => !drops(post))) : undefined;
  client.setQueriesData<PostPages>({ queryKey: allFeedsKey() }, fromPages);
  client.setQueryData<PostPages>(savedPostsKey(), fromPages);
  client.setQueryData<Post[]>(trendingKey(), (list) => (list?.some(drops) ? list.filter((post) => !drops(post)) : undefined));
}

/** Removes every post of one member from the lists, and their posts' own entries. */
export function removeMemberPosts(client: QueryClient, userId: number): void {
  const byMember = (post: Post) => post.user.id === userId;
  removePostsFromLists(client, byMember);
  client.removeQueries({
    queryKey: allPostEntriesKey(),
    predicate: (query) => {
      const post = query.state.data as Post | undefined;
      return post !== undefined && byMember(post);
    },
  });
}
