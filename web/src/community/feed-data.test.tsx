import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { feedKey, postKey, savedPostsKey } from '../foundation/post-keys';
import type { Paginated, Post } from '../foundation/schemas';
import { useLikeToggle } from './like-toggle';
import { findCachedPost, type PostPages } from './post-caches';
import { requestFeedRefresh, takeFeedRefresh } from './post-queries';
import * as postsApi from './posts-api';
import { useSaveToggle } from './save-toggle';

const get = vi.hoisted(() => vi.fn());
vi.mock('../foundation/api-client', () => ({ api: { get, post: vi.fn(), patch: vi.fn(), delete: vi.fn() } }));

const post = (id: number, extra: Partial<Post> = {}): Post =>
  ({ id, content: `post ${id}`, is_hidden: false, images: [], user: { id: 9, name: 'Ann', has_emberline: false },
    likes_count: 0, liked_by_user: false, comments_count: 0, is_edited: false, is_saved: false, ...extra }) as Post;

const pages = (...lists: Post[][]): PostPages => ({
  pages: lists.map((data, index): Paginated<Post> => ({ data, current_page: index + 1, last_page: lists.length })),
  pageParams: lists.map((_, index) => index + 1),
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
const feedPost = (id: number) => findCachedPost(client, id)!;

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
});
afterEach(() => vi.restoreAllMocks());

describe('feed calls', () => {
  it.each([
    ['a long search is cut to 100 characters', { search: ` ${'x'.repeat(150)} ` }, 'x'.repeat(100)],
    ['blanks are no search', { search: '   ' }, ''],
  ])('%s', async (_name, filters, sent) => {
    get.mockResolvedValueOnce({ data: [], current_page: 1, last_page: 1 });
    await postsApi.fetchFeedPage(1, false, filters);
    expect(get.mock.calls.at(-1)![1].query.search).toBe(sent);
    expect(feedKey(filters)).toEqual(['feed', filters.search.trim(), 0]);
  });

  it('keeps only posts that read as posts and are not hidden', () => {
    const items = [
      { ...post(1), type: 'POST' },
      { type: 'EVENT', id: 2 },
      { ...post(3, { is_hidden: true }), type: 'POST' },
      { type: 'POST', id: 4 },
    ];
    expect(postsApi.postsFromFeedItems(items as never).map((p) => p.id)).toEqual([1]);
  });

  it('asks for a fresh feed once: first unfiltered page only, until asked again', () => {
    expect(takeFeedRefresh(1, { search: 'x' })).toBe(false);
    expect(takeFeedRefresh(1, { categoryId: 3 })).toBe(false);
    expect(takeFeedRefresh(2, {})).toBe(false);
    expect(takeFeedRefresh(1, { search: '  ', categoryId: 0 })).toBe(true);
    expect(takeFeedRefresh(1, {})).toBe(false);
    requestFeedRefresh();
    expect(takeFeedRefresh(1, {})).toBe(true);
  });
});

describe('likes', () => {
  it('never counts below 0', async () => {
    client.setQueryData(feedKey(), pages([post(1, { likes_count: 0, liked_by_user: true })]));
    const failed = deferred<Post>();
    vi.spyOn(postsApi, 'unlikePost').mockReturnValue(failed.promise);
    const { result } = renderHook(() => useLikeToggle(), { wrapper });
    act(() => result.current.mutate({ id: 1, liked: true }));
    await waitFor(() => expect(feedPost(1).liked_by_user).toBe(false));
    expect(feedPost(1).likes_count).toBe(0);
  });

  // Clicks on a post that starts not liked with 4 likes, each request settled in the
  // order given: it ends on what the service last confirmed, or where it started.
  const LIKED = post(1, { likes_count: 5, liked_by_user: true });
  const UNLIKED = post(1, { likes_count: 4, liked_by_user: false });
  it.each([
    { name: 'a like that fails', clicks: 1, settled: [[0, null]], ends: [false, 4] },
    { name: 'like and unlike, both failing in order', clicks: 2, settled: [[0, null], [1, null]], ends: [false, 4] },
    { name: 'like and unlike, both failing, the unlike first', clicks: 2, settled: [[1, null], [0, null]], ends: [false, 4] },
    { name: 'a like that went through and an unlike that failed', clicks: 2, settled: [[0, LIKED], [1, null]], ends: [true, 5] },
    { name: 'an unlike that failed before the like went through', clicks: 2, settled: [[1, null], [0, LIKED]], ends: [true, 5] },
    { name: 'three clicks, only the unlike going through, last', clicks: 3, settled: [[0, null], [2, null], [1, UNLIKED]], ends: [false, 4] },
  ] as const)('$name', async ({ clicks, settled, ends }) => {
    client.setQueryData(feedKey(), pages([post(1, { likes_count: 4, is_saved: true })]));
    const requests: ReturnType<typeof deferred<Post>>[] = [];
    const request = () => {
      const next = deferred<Post>();
      requests.push(next);
      return next.promise;
    };
    vi.spyOn(postsApi, 'likePost').mockImplementation(request);
    vi.spyOn(postsApi, 'unlikePost').mockImplementation(request);
    const { result } = renderHook(() => useLikeToggle(), { wrapper });
    for (let click = 0; click < clicks; click++) {
      const liked = feedPost(1).liked_by_user;
      act(() => result.current.mutate({ id: 1, liked }));
      await waitFor(() => expect(feedPost(1).liked_by_user).toBe(!liked));
    }
    for (const [index, answer] of settled) {
      await act(async () => (answer ? requests[index]!.resolve(answer) : requests[index]!.reject(new ApiError('down', 500))));
    }
    expect(feedPost(1)).toMatchObject({ liked_by_user: ends[0], likes_count: ends[1], is_saved: true });
  });

  it('a double click whose first request fails ends as the service holds', async () => {
    client.setQueryData(feedKey(), pages([post(1, { likes_count: 4, is_saved: true })]));
    const like = deferred<Post>();
    const unlike = deferred<Post>();
    vi.spyOn(postsApi, 'likePost').mockReturnValue(like.promise);
    vi.spyOn(postsApi, 'unlikePost').mockReturnValue(unlike.promise);
    const { result } = renderHook(() => useLikeToggle(), { wrapper });
    act(() => result.current.mutate({ id: 1, liked: false }));
    await waitFor(() => expect(feedPost(1).liked_by_user).toBe(true));
    act(() => result.current.mutate({ id: 1, liked: true }));
    await waitFor(() => expect(feedPost(1)).toMatchObject({ liked_by_user: false, likes_count: 4 }));
    // The service never saw the like; its unlike answer is the truth.
    await act(async () => unlike.resolve(post(1, { likes_count: 4, liked_by_user: false })));
    await act(async () => like.reject(new ApiError('down', 500)));
    expect(feedPost(1)).toMatchObject({ liked_by_user: false, likes_count: 4, is_saved: true });
  });

  it('a feed refetch on its way when the like shows does not undo it, and is asked again once the like settled', async () => {
    client.setQueryData(feedKey(), pages([post(1, { likes_count: 4 })]));
    const stale = deferred<PostPages>();
    const queryFn = vi.fn().mockReturnValueOnce(stale.promise).mockResolvedValueOnce(pages([post(1, { likes_count: 5, liked_by_user: true })]));
    void client.fetchQuery({ queryKey: feedKey(), queryFn });
    const like = deferred<Post>();
    vi.spyOn(postsApi, 'likePost').mockReturnValue(like.promise);
    const { result } = renderHook(() => useLikeToggle(), { wrapper });
    act(() => result.current.mutate({ id: 1, liked: false }));
    await waitFor(() => expect(feedPost(1)).toMatchObject({ liked_by_user: true, likes_count: 5 }));
    // The answer read before the like arrives late.
    await act(async () => stale.resolve(pages([post(1, { likes_count: 4 })])));
    expect(feedPost(1)).toMatchObject({ liked_by_user: true, likes_count: 5 });
    expect(queryFn).toHaveBeenCalledTimes(1);
    await act(async () => like.resolve(post(1, { likes_count: 5, liked_by_user: true })));
    await waitFor(() => expect(queryFn).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(client.getQueryState(feedKey())?.fetchStatus).toBe('idle'));
    expect(feedPost(1)).toMatchObject({ liked_by_user: true, likes_count: 5 });
  });
});

describe('saves', () => {
  it('changes only the flags when the saved list is not cached, and never adds a post twice', async () => {
    vi.spyOn(postsApi, 'savePost').mockResolvedValue();
    client.setQueryData(feedKey(), pages([post(1), post(2)]));
    const { result } = renderHook(() => useSaveToggle(), { wrapper });
    await act(() => result.current.mutateAsync({ post: post(1), saved: false }));
    expect(feedPost(1).is_saved).toBe(true);
    expect(client.getQueryData(savedPostsKey())).toBeUndefined();

    client.setQueryData(savedPostsKey(), pages([post(2, { is_saved: true })]));
    await act(() => result.current.mutateAsync({ post: post(2), saved: false }));
    expect(client.getQueryData<PostPages>(savedPostsKey())!.pages[0]!.data.map((p) => p.id)).toEqual([2]);
  });

  it('a failed unsave puts the post back where it stood, unless a refetch brought it back', async () => {
    vi.spyOn(postsApi, 'unsavePost').mockRejectedValue(new ApiError('nope', 500));
    const saved = pages([post(5, { is_saved: true }), post(6, { is_saved: true })], [post(7, { is_saved: true })]);
    client.setQueryData(savedPostsKey(), saved);
    const { result } = renderHook(() => useSaveToggle(), { wrapper });
    await act(() => result.current.mutateAsync({ post: post(6, { is_saved: true }), saved: true }).catch(() => {}));
    const ids = client.getQueryData<PostPages>(savedPostsKey())!.pages.map((page) => page.data.map((p) => p.id));
    expect(ids).toEqual([[5, 6], [7]]);
  });

  // Quick clicks on post 1, each request settled in the order given (null: refused):
  // the post and the saved list end on what the service last confirmed, or as they
  // stood before the first click.
  const savedIds = () => client.getQueryData<PostPages>(savedPostsKey())!.pages.map((page) => page.data.map((p) => p.id));
  it.each([
    { name: 'a save that fails', from: false, clicks: 1, settled: [[0, false]], ends: false },
    { name: 'save and unsave, both refused in order', from: false, clicks: 2, settled: [[0, false], [1, false]], ends: false },
    { name: 'save and unsave, both refused, the unsave first', from: false, clicks: 2, settled: [[1, false], [0, false]], ends: false },
    { name: 'three clicks, all refused', from: false, clicks: 3, settled: [[0, false], [2, false], [1, false]], ends: false },
    { name: 'a save that went through and an unsave that failed', from: false, clicks: 2, settled: [[0, true], [1, false]], ends: true },
    { name: 'an unsave that failed before the save went through', from: false, clicks: 2, settled: [[1, false], [0, true]], ends: true },
    { name: 'a save answered after the unsave that followed it', from: false, clicks: 2, settled: [[1, true], [0, true]], ends: true },
    { name: 'three clicks, only the unsave going through, last', from: false, clicks: 3, settled: [[0, false], [2, false], [1, true]], ends: false },
    { name: 'unsave and save of a saved post, both refused', from: true, clicks: 2, settled: [[0, false], [1, false]], ends: true },
  ] as const)('$name', async ({ from, clicks, settled, ends }) => {
    const start = post(1, { is_saved: from, saved_at: from ? '2026-01-01T00:00:00Z' : null });
    client.setQueryData(feedKey(), pages([start]));
    client.setQueryData(savedPostsKey(), pages([post(5, { is_saved: true }), ...(from ? [start] : [])], [post(7, { is_saved: true })]));
    const requests: ReturnType<typeof deferred<void>>[] = [];
    const request = () => {
      const next = deferred<void>();
      requests.push(next);
      return next.promise;
    };
    vi.spyOn(postsApi, 'savePost').mockImplementation(request);
    vi.spyOn(postsApi, 'unsavePost').mockImplementation(request);
    const { result } = renderHook(() => useSaveToggle(), { wrapper });
    for (let click = 0; click < clicks; click++) {
      const shown = feedPost(1);
      act(() => result.current.mutate({ post: shown, saved: shown.is_saved }));
      await waitFor(() => expect(feedPost(1).is_saved).toBe(!shown.is_saved));
    }
    for (const [index, through] of settled) {
      await act(async () => (through ? requests[index]!.resolve() : requests[index]!.reject(new ApiError('down', 500))));
    }
    expect(feedPost(1).is_saved).toBe(ends);
    expect(savedIds()).toEqual(ends ? [from ? [5, 1] : [1, 5], [7]] : [[5], [7]]);
  });

  it('overlapping saves fetch the saved list once, when the later ends', async () => {
    const first = deferred<void>();
    const second = deferred<void>();
    vi.spyOn(postsApi, 'savePost').mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    client.setQueryData(savedPostsKey(), pages([]));
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    const { result } = renderHook(() => useSaveToggle(), { wrapper });
    act(() => result.current.mutate({ post: post(1), saved: false }));
    act(() => result.current.mutate({ post: post(2), saved: false }));
    await waitFor(() => expect(client.isMutating()).toBe(2));
    await act(async () => first.resolve());
    expect(invalidate).not.toHaveBeenCalled();
    await act(async () => second.resolve());
    await waitFor(() => expect(invalidate).toHaveBeenCalledTimes(1));
    expect(invalidate).toHaveBeenCalledWith({ queryKey: savedPostsKey() });
    expect(client.getQueryData(postKey(1))).toBeUndefined();
  });
});
