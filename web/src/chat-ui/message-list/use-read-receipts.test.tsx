import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markGroupRead } from '../../chat/api';
import { RECEIPT_RETRY_MS } from './receipts';
import { GROUP_READ_DELAY_MS, useReadReceipts, type ReadReceiptOptions } from './use-read-receipts';

vi.mock('../../chat/api', () => ({
  markGroupRead: vi.fn(),
  markMessagesRead: vi.fn(() => Promise.resolve()),
}));
const groupRead = vi.mocked(markGroupRead);

const base: ReadReceiptOptions = {
  groupId: 4,
  myId: 1,
  rows: [],
  active: true,
  atBottom: true,
  atLiveEdge: true,
  unreadCount: 3,
  scrollerRef: { current: null },
  contentRef: { current: null },
};

/** Runs the timers of `ms` and the promise answers they lead to; renders they cause come at the end. */
const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  groupRead.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the group read after a failure', () => {
  it.each<[string, Partial<ReadReceiptOptions>[]]>([
    ['a refetch changes the unread count', [{ unreadCount: 5 }]],
    ['the count drops to 0 and comes back', [{ unreadCount: 0 }, { unreadCount: 2 }]],
    ['the member leaves the bottom and returns', [{ atBottom: false }, { atBottom: true }]],
    ['the window loses the focus and gets it back', [{ active: false }, { active: true }]],
  ])('waits for its 15 s tick when %s', async (_name, changes) => {
    groupRead.mockRejectedValueOnce(new Error('down')).mockResolvedValue(undefined);
    const { rerender, unmount } = renderHook((o: ReadReceiptOptions) => useReadReceipts(o), { initialProps: base });
    await pass(GROUP_READ_DELAY_MS);
    expect(groupRead).toHaveBeenCalledTimes(1);

    let props = base;
    for (const change of changes) {
      props = { ...props, ...change };
      rerender(props);
      await pass(GROUP_READ_DELAY_MS * 2);
    }
    expect(groupRead).toHaveBeenCalledTimes(1);

    await pass(RECEIPT_RETRY_MS - GROUP_READ_DELAY_MS * 2 * changes.length - 1);
    expect(groupRead).toHaveBeenCalledTimes(1);
    await pass(1); // the tick, 15 s after the failure
    await pass(GROUP_READ_DELAY_MS);
    expect(groupRead).toHaveBeenCalledTimes(2);
    // Success: nothing more, however long the view stays.
    await pass(RECEIPT_RETRY_MS * 3);
    expect(groupRead).toHaveBeenCalledTimes(2);
    unmount();
  });

  it('a view closed while the retry waits sends nothing more', async () => {
    groupRead.mockRejectedValue(new Error('down'));
    const { unmount } = renderHook(() => useReadReceipts(base));
    await pass(GROUP_READ_DELAY_MS);
    unmount();
    await pass(RECEIPT_RETRY_MS * 2);
    expect(groupRead).toHaveBeenCalledTimes(1);
  });
});
