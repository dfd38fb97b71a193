// The community's calls to the service: the feed, posts with their likes and
// saves, comments, topics and the members a post may mention.
import { api } from '../foundation/api-client';
import type { FeedFilters } from '../foundation/post-keys';
import {
  categorySchema,
  commentSchema,
  feedItemSchema,
  mentionableSchema,
  paginatedSchema,
  postSchema,
  type Category,
  type Comment,
  type FeedItem,
  type Mentionable,
  type Paginated,
  type Post,
} from '../foundation/schemas';
import { z } from 'zod';

export const FEED_PAGE_SIZE = 15;
export const FEED_SEARCH_MAX_CHARS = 100;

export interface PostCreateRequest {
  content: string;
  post_category_id: number | null;
  images: string[];
}

export interface PostUpdate {
  content?: string;
  post_category_id?: number | null;
  removed_images?: number[];
  images?: string[];
}

export interface CommentCreateRequest {
  post_id: number;
  content: string;
  parent_id: number | null;
}

const feedPageSchema = paginatedSchema(feedItemSchema);
const postsPageSchema = paginatedSchema(postSchema);
const commentsPageSchema = paginatedSchema(commentSchema);
const mentionablePageSchema = paginatedSchema(mentionableSchema);

/**
 * The posts of a feed answer, without entries of other kinds and without hidden
 * posts. An entry that calls itself a post but does not read as one is dropped
 * rather than shown with fields missing.
 */
export function postsFromFeedItems(items: readonly FeedItem[]): Post[] {
  const posts: Post[] = [];
  for (const item of items) {
    if (item.type !== 'POST') continue;
    const parsed = postSchema.safeParse(item);
    if (!parsed.success || parsed.data.is_hidden) continue;
    posts.push(parsed.data);
  }
  return posts;
}

/** The search as the service gets it: trimmed, at most 100 characters, blanks meaning none. */
export function feedSearchText(search: string | undefined): string {
  return (search ?? '').trim().slice(0, FEED_SEARCH_MAX_CHARS);
}

export async function fetchFeedPage(
  page: number,
  refresh = false,
  filters: FeedFilters = {},
  signal?: AbortSignal,
): Promise<Paginated<Post>> {
  const result = await api.get('api/feed', {
    query: {
      page,
      per_page: FEED_PAGE_SIZE,
      refresh: refresh && page === 1 ? 1 : undefined,
      search: feedSearchText(filters.search),
      category_id: filters.categoryId ?? undefined,
    },
    schema: feedPageSchema,
    signal,
  });
  return { ...result, data: postsFromFeedItems(result.data) };
}

export async function fetchTrending(signal?: AbortSignal): Promise<Post[]> {
  return postsFromFeedItems(await api.get('api/trending', { schema: z.array(feedItemSchema), signal }));
}

const postPath = (id: number) => `api/posts/${encodeURIComponent(String(id))}`;
const commentPath = (id: number) => `api/comments/${encodeURIComponent(String(id))}`;

export function fetchPost(id: number): Promise<Post> {
  return api.get(postPath(id), { schema: postSchema });
}

/** The created post as the service sent it, unchecked: the composer only reads its id. */
export function createPost(body: PostCreateRequest): Promise<unknown> {
  return api.post('api/posts', body);
}

export function updatePost(id: number, body: PostUpdate): Promise<Post> {
  return api.patch(postPath(id), body, { schema: postSchema });
}

export async function deletePost(id: number): Promise<void> {
  await api.delete(postPath(id));
}

export function likePost(id: number): Promise<Post> {
  return api.post(`${postPath(id)}/likes`, undefined, { schema: postSchema });
}

export function unlikePost(id: number): Promise<Post> {
  return api.delete(`${postPath(id)}/likes`, { schema: postSchema });
}

export async function savePost(id: number): Promise<void> {
  await api.post(`${postPath(id)}/save`);
}

export async function unsavePost(id: number): Promise<void> {
  await api.delete(`${postPath(id)}/save`);
}

export function fetchSavedPosts(page: number): Promise<Paginated<Post>> {
  return api.get('api/saved-posts', { query: { page, per_page: FEED_PAGE_SIZE }, schema: postsPageSchema });
}

export function fetchComments(postId: number, page: number): Promise<Paginated<Comment>> {
  return api.get(`${postPath(postId)}/comments`, {
    query: { page, per_page: FEED_PAGE_SIZE, threaded: 1 },
    schema: commentsPageSchema,
  });
}

export async function createComment(body: CommentCreateRequest): Promise<void> {
  await api.post('api/comments', body);
}

export function updateComment(id: number, content: string): Promise<Comment> {
  return api.patch(commentPath(id), { content }, { schema: commentSchema });
}

export async function deleteComment(id: number): Promise<void> {
  await api.delete(commentPath(id));
}

export function fetchCategories(): Promise<Category[]> {
  return api.get('api/categories', { schema: z.array(categorySchema) });
}

export function fetchMentionableUsers(q: string, page = 1): Promise<Paginated<Mentionable>> {
  return api.get('api/mentionable-users', {
    query: { page, per_page: FEED_PAGE_SIZE, q },
    schema: mentionablePageSchema,
  });
}
