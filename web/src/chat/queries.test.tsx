import { QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { queryClient } from '../foundation/query-client';
import { getToasts } from '../foundation/toast';
import { fetchChatGroups, fetchMessages, updateNotificationLevel } from './api';
import { groupKey } from './keys';
import { useChatGroups, useMessages, useSetNotificationLevel, useTotalChatUnread } from './queries';
import { cachedGroups, group, putGroups, slice } from './testing/chat-fixtures';

vi.mock('./api', () => ({
  MESSAGE_PAGE_LIMIT: 50,
  fetchMessages: vi.fn(),
  fetchChatGroups: vi.fn(),
  fetchChatGroup: vi.fn(),
  updateNotificationLevel: vi.fn(),
}));

const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>
);
const defaults = queryClient.getDefaultOptions();

beforeEach(() => {
  queryClient.clear();
  vi.clearAllMocks();
  // The error case would otherwise wait out the client's retries.
  queryClient.setDefaultOptions({ ...defaults, queries: { ...defaults.queries, retry: false } });
});
afterEach(() => {
  queryClient.clear();
  queryClient.setDefaultOptions(defaults);
});

describe('useMessages', () => {
  it('falls back to the newest page, marked, when the target is gone (404)', async () => {
    vi.mocked(fetchMessages).mockImplementation(async (_group, cursor) => {
      if (cursor?.around) throw new ApiError('Not found', 404);
      return slice([80, 81], { hasMoreBefore: true });
    });
    const { result } = renderHook(() => useMessages(3, 42), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(vi.mocked(fetchMessages).mock.calls.map((call) => call.slice(0, 3))).toEqual([
      [3, { around: 42 }, 50],
      [3, {}, 50],
    ]);
    expect(result.current.data!.pages[0]).toMatchObject({ missingTarget: true, hasMoreBefore: true });
  });

  it('shows a server error on the same request as an error, with no fallback', async () => {
    vi.mocked(fetchMessages).mockRejectedValue(new ApiError('500 Internal Server Error', 500));
    const { result } = renderHook(() => useMessages(3, 42), { wrapper });
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(fetchMessages).toHaveBeenCalledTimes(1);
    expect((result.current.error as ApiError).status).toBe(500);
  });

  it('pages older and newer from the ends it holds, and stops where the service says', async () => {
    vi.mocked(fetchMessages).mockImplementation(async (_group, cursor) => {
      if (cursor?.before) return slice([10, 11], { hasMoreBefore: false, hasMoreAfter: true });
      if (cursor?.after) return slice([30], { hasMoreBefore: true, hasMoreAfter: false });
      return slice([20, 21], { hasMoreBefore: true, hasMoreAfter: true });
    });
    // Spread, so the hook re-renders on every field and not only on those read so far.
    const { result } = renderHook(() => ({ ...useMessages(3) }), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    await act(() => result.current.fetchPreviousPage());
    await act(() => result.current.fetchNextPage());
    await waitFor(() => expect(result.current.hasNextPage).toBe(false));
    expect(vi.mocked(fetchMessages).mock.calls.map((call) => call[1])).toEqual([{}, { before: 20 }, { after: 21 }]);
    expect(result.current.hasPreviousPage).toBe(false);
    expect(result.current.data!.pages.map((page) => page.messages.map((m) => m.id))).toEqual([[10, 11], [20, 21], [30]]);
  });

  it('asks for nothing without a group', () => {
    renderHook(() => useMessages(null), { wrapper });
    expect(fetchMessages).not.toHaveBeenCalled();
  });
});

describe('group lists', () => {
  it('reads every page and sums the unread counts of the unfiltered list', async () => {
    vi.mocked(fetchChatGroups).mockImplementation(async (page) => ({
      data: page === 1 ? [group(1, { unread_count: 3 }), group(2)] : [group(3, { unread_count: 4 })],
      current_page: page,
      last_page: 2,
    }));
    const { result } = renderHook(() => ({ groups: { ...useChatGroups() }, total: useTotalChatUnread() }), { wrapper });
    await waitFor(() => expect(result.current.total).toBe(3));
    expect(result.current.groups.hasNextPage).toBe(true);
    await act(() => result.current.groups.fetchNextPage());
    await waitFor(() => expect(result.current.total).toBe(7));
    expect(result.current.groups.hasNextPage).toBe(false);
    expect(vi.mocked(fetchChatGroups).mock.calls.every((call) => call[1] === '')).toBe(true);
  });
});

describe('useSetNotificationLevel', () => {
  it.each([
    { level: 'mentions' as const, fails: false, shown: 'mentions', toast: 'Notifying for mentions only' },
    { level: 'none' as const, fails: false, shown: 'none', toast: 'Notifications off' },
    { level: 'all' as const, fails: true, shown: 'mentions', toast: 'Could not change notifications for this group.' },
  ])('$level (fails: $fails)', async ({ level, fails, shown, toast }) => {
    putGroups([group(1, { notification_level: 'mentions' }), group(2)]);
    queryClient.setQueryData(groupKey(1), group(1, { notification_level: 'mentions' }));
    vi.mocked(updateNotificationLevel).mockImplementation(() => (fails ? Promise.reject(new Error('')) : Promise.resolve()));
    const { result } = renderHook(() => useSetNotificationLevel(), { wrapper });
    const settled = act(() =>
      result.current.mutateAsync({ groupId: 1, level, previous: 'mentions' }).catch(() => undefined),
    );
    expect(cachedGroups()[0]!.notification_level).toBe(level);
    await settled;
    expect(cachedGroups()[0]!.notification_level).toBe(shown);
    expect(queryClient.getQueryData<ReturnType<typeof group>>(groupKey(1))!.notification_level).toBe(shown);
    expect(cachedGroups()[1]!.notification_level).toBe('all');
    expect(getToasts().at(-1)!.message).toBe(toast);
  });
});
