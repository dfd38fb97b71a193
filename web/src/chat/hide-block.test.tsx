import { QueryClientProvider } from '@tanstack/react-query';
import { act, configure, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { blockUser, hidePost, unblockUser, unhidePost } from '../foundation/moderation-api';
import { feedKey, postKey, savedPostsKey, trendingKey } from '../foundation/post-keys';
import { queryClient } from '../foundation/query-client';
import type { Post } from '../foundation/schemas';
import { getToasts, type Toast } from '../foundation/toast';
import { isBlocked, setBlocked } from './blocks';
import { useHideBlock } from './hide-block';

// The machine may be busy: give the page's answers time.
configure({ asyncUtilTimeout: 5_000 });

vi.mock('../foundation/moderation-api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../foundation/moderation-api')>()),
  blockUser: vi.fn(),
  unblockUser: vi.fn(),
  hidePost: vi.fn(),
  unhidePost: vi.fn(),
}));

const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;

let shown = 0;
function newToasts(): Toast[] {
  const all = getToasts();
  const fresh = all.slice(shown);
  shown = all.length;
  return [...fresh];
}

beforeEach(() => {
  vi.clearAllMocks();
  shown = getToasts().length;
  setBlocked(40, false);
});

describe('useHideBlock', () => {
  it('block: the dialog closes at once, the toast comes on success; a failed undo keeps the member blocked', async () => {
    let answer!: () => void;
    vi.mocked(blockUser).mockImplementation(() => new Promise<void>((resolve) => (answer = resolve)));
    vi.mocked(unblockUser).mockRejectedValueOnce(new ApiError('Service down', 503)).mockResolvedValueOnce();
    const onBlocked = vi.fn();
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
    const { result } = renderHook(() => useHideBlock({ onBlocked }), { wrapper });

    act(() => result.current.setConfirm({ kind: 'block', userId: 40, name: 'this user' }));
    expect(result.current.dialogProps).toEqual({
      title: 'Block this user?',
      body: "You won't see their posts, comments or messages, and they won't be able to mention you.",
      confirmLabel: 'Block',
    });
    act(() => result.current.run());
    expect(result.current.confirm).toBeNull();
    expect(result.current.busy).toBe(true);
    expect(newToasts()).toEqual([]);
    expect(blockUser).toHaveBeenCalledWith(40);

    await act(async () => answer());
    expect(result.current.busy).toBe(false);
    expect(isBlocked(40)).toBe(true);
    expect(onBlocked).toHaveBeenCalledWith(40);
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
      ['feed'],
      ['comments'],
      ['messages'],
      ['groups'],
      ['blocks'],
    ]);
    const [blocked] = newToasts();
    expect(blocked).toMatchObject({ kind: 'success', message: 'this user blocked', action: { label: 'Undo' } });

    await act(async () => blocked!.action!.onClick());
    await waitFor(() => expect(newToasts().map((t) => t.message)).toEqual(['Service down']));
    expect(isBlocked(40)).toBe(true);

    await act(async () => blocked!.action!.onClick());
    await waitFor(() => expect(newToasts().map((t) => `${t.kind}: ${t.message}`)).toEqual(['info: this user unblocked']));
    expect(isBlocked(40)).toBe(false);
  });

  it('block: no cached list or post entry shows the member\'s posts, and every feed is fetched again when next shown', async () => {
    const post = (id: number, userId: number) => ({ id, user: { id: userId, name: `member ${userId}` }, is_hidden: false }) as Post;
    const pages = (...posts: Post[]) => ({ pages: [{ data: posts, current_page: 1, last_page: 1 }], pageParams: [1] });
    queryClient.clear();
    const lists = [feedKey(), feedKey({ categoryId: 3 }), savedPostsKey()];
    for (const key of lists) queryClient.setQueryData(key, pages(post(1, 7), post(2, 40), post(3, 40)));
    queryClient.setQueryData(trendingKey(), [post(2, 40), post(1, 7)]);
    queryClient.setQueryData(postKey(2), post(2, 40));
    queryClient.setQueryData(postKey(1), post(1, 7));
    // A search feed's answer, composed before the block, is still on its way.
    let late!: (value: unknown) => void;
    const searchFeed = feedKey({ search: 'kiln' });
    void queryClient.fetchQuery({ queryKey: searchFeed, queryFn: () => new Promise((resolve) => (late = resolve)) }).catch(() => {});
    const refetched = vi.fn(async () => pages(post(1, 7)));
    queryClient.getQueryCache().find({ queryKey: searchFeed })!.setOptions({ queryKey: searchFeed, queryFn: refetched });
    vi.mocked(blockUser).mockResolvedValueOnce();
    const { result } = renderHook(() => useHideBlock(), { wrapper });

    act(() => result.current.setConfirm({ kind: 'block', userId: 40, name: 'Gus' }));
    await act(async () => result.current.run());
    await waitFor(() => expect(isBlocked(40)).toBe(true));
    late(pages(post(2, 40)));
    await waitFor(() => expect(refetched).toHaveBeenCalled());
    await waitFor(() => expect(queryClient.getQueryState(searchFeed)?.fetchStatus).toBe('idle'));

    const ids = (key: readonly unknown[]) => {
      const data = queryClient.getQueryData<{ pages: { data: Post[] }[] } | Post[]>(key)!;
      return (Array.isArray(data) ? data : data.pages.flatMap((page) => page.data)).map((p) => p.id);
    };
    for (const key of [...lists, trendingKey(), searchFeed]) expect(ids(key), JSON.stringify(key)).toEqual([1]);
    for (const key of [feedKey(), feedKey({ categoryId: 3 })]) expect(queryClient.getQueryState(key)?.isInvalidated, JSON.stringify(key)).toBe(true);
    expect(queryClient.getQueryData(postKey(2))).toBeUndefined();
    expect(queryClient.getQueryData(postKey(1))).toBeDefined();
    setBlocked(40, false);
  });

  it('hide: toast with Undo and onHidden; a failed hide says so and calls nothing', async () => {
    vi.mocked(hidePost).mockRejectedValueOnce(new Error('')).mockResolvedValueOnce();
    vi.mocked(unhidePost).mockResolvedValueOnce();
    const onHidden = vi.fn();
    const { result } = renderHook(() => useHideBlock({ onHidden }), { wrapper });

    act(() => result.current.setConfirm({ kind: 'hide', postId: 12 }));
    expect(result.current.dialogProps.confirmLabel).toBe('Hide post');
    await act(async () => result.current.run());
    await waitFor(() => expect(newToasts().map((t) => t.message)).toEqual(['Could not hide the post.']));
    expect(onHidden).not.toHaveBeenCalled();

    act(() => result.current.setConfirm({ kind: 'hide', postId: 12 }));
    await act(async () => result.current.run());
    await waitFor(() => expect(onHidden).toHaveBeenCalledWith(12));
    const [hidden] = newToasts();
    expect(hidden).toMatchObject({ message: 'Post hidden', action: { label: 'Undo' } });
    await act(async () => hidden!.action!.onClick());
    await waitFor(() => expect(newToasts().map((t) => t.message)).toEqual(['Post restored']));
    expect(result.current.dialogProps).toEqual({ title: '', body: '', confirmLabel: '' });
  });
});
