// The cache keys of the community's records, one factory each. They sit below
// the chat and the community alike, since the chat's hide-and-block flow and the
// settings' unblock also refresh the feed and the comments.

export interface FeedFilters {
  search?: string;
  categoryId?: number | null;
}

/** Prefix of every feed list, the unfiltered one and each search or category. */
export function allFeedsKey() {
  return ['feed'] as const;
}

export function feedKey(filters: FeedFilters = {}) {
  return ['feed', (filters.search ?? '').trim(), filters.categoryId ?? 0] as const;
}

export function trendingKey() {
  return ['trending'] as const;
}

export function savedPostsKey() {
  return ['saved-posts'] as const;
}

export function categoriesKey() {
  return ['categories'] as const;
}

export function savePostMutationKey() {
  return ['save-post'] as const;
}

/** Prefix of every post's own entry. */
export function allPostEntriesKey() {
  return ['post'] as const;
}

export function postKey(id: number) {
  return ['post', id] as const;
}

/** Prefix of every post's comment pages. */
export function allCommentsKey() {
  return ['comments'] as const;
}

export function commentsKey(postId: number) {
  return ['comments', postId] as const;
}

/** The mention picker's source key for posts and comments. */
export const POSTS_MENTION_SOURCE = 'posts';
