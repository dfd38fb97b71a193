import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendTyping } from './api';
import { clearTyping, notifyTyping, setTyping, typingEntries, useTyping } from './typing';

vi.mock('./api', () => ({ sendTyping: vi.fn(() => Promise.resolve()) }));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
});
afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe('typing entries', () => {
  it('expire 5 s after the last typing event; three events 1 s apart keep one entry', () => {
    const { result } = renderHook(() => useTyping(11));
    act(() => setTyping(11, { id: 2, name: '' }));
    expect(result.current).toEqual([expect.objectContaining({ id: 2, name: 'Someone' })]);
    for (let i = 0; i < 2; i++) {
      act(() => vi.advanceTimersByTime(1_000));
      act(() => setTyping(11, { id: 2, name: 'Bea Member' }));
    }
    expect(result.current).toHaveLength(1);
    act(() => vi.advanceTimersByTime(4_999));
    expect(result.current.map((e) => e.name)).toEqual(['Bea Member']);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toEqual([]);
    expect(typingEntries(11)).toBe(typingEntries(999)); // the one shared empty list
  });

  it('a member who sent a message is cleared at once; the others stay until their own time', () => {
    setTyping(12, { id: 2, name: 'Bea' });
    vi.advanceTimersByTime(2_000);
    setTyping(12, { id: 3, name: 'Cal' });
    setTyping(12, { id: 2, name: 'Bea' });
    expect(typingEntries(12).map((e) => e.id)).toEqual([2, 3]); // a renewed entry keeps its place
    clearTyping(12, 2);
    expect(typingEntries(12).map((e) => e.id)).toEqual([3]);
    vi.advanceTimersByTime(4_999);
    expect(typingEntries(12)).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(typingEntries(12)).toHaveLength(0);
  });
});

describe('notifyTyping', () => {
  it('sends at most one request per group every 3 s and ignores a failure', () => {
    const send = vi.mocked(sendTyping);
    send.mockClear();
    send.mockRejectedValueOnce(new Error('offline'));
    const t = Date.now();
    notifyTyping(1, t);
    notifyTyping(1, t + 2_999);
    notifyTyping(2, t + 100);
    notifyTyping(1, t + 3_000);
    expect(send.mock.calls.map(([id]) => id)).toEqual([1, 2, 1]);
  });
});
