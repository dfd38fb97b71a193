import { QueryClientProvider } from '@tanstack/react-query';
import { act, configure, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { blockUser, hidePost, unblockUser, unhidePost } from '../foundation/moderation-api';
import { queryClient } from '../foundation/query-client';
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
