// The cache keys of the community's records, one factory each.
import type { FeedFilters } from './posts-api';

export { feedRootKey } from '../foundation/community-keys';

export function feedQueryKey(filters: FeedFilters = {}) {
  return ['feed', (filters.search ?? '').trim(), filters.categoryId ?? 0] as const;
}

export const trendingKey = ['trending'] as const;
export const savedPostsKey = ['saved-posts'] as const;
export const categoriesKey = ['categories'] as const;
export const savePostMutationKey = ['save-post'] as const;

export function postKey(id: number) {
  return ['post', id] as const;
}

export function commentsKey(postId: number) {
  return ['comments', postId] as const;
}

/** The mention picker's source key for posts and comments. */
export const POSTS_MENTION_SOURCE = 'posts';
