import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isSeen } from './seen';
import { ReceiptQueue } from './receipts';

describe('seen rows', () => {
  it.each([
    ['fully inside', { top: 100, bottom: 150 }, true],
    ['60 % of a short row', { top: -20, bottom: 30 }, true],
    ['under 60 % of a short row', { top: -21, bottom: 29 }, false],
    ['a row taller than the view filling 60 % of it', { top: 200, bottom: 2000 }, true],
    ['a tall row filling less', { top: 201, bottom: 2000 }, false],
    ['outside', { top: 600, bottom: 700 }, false],
  ])('%s', (_name, row, expected) => {
    expect(isSeen(row, { top: 0, bottom: 500 })).toBe(expected);
  });
});

describe('receipt queue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends every row seen within 600 ms in one request, and each id once', async () => {
    const send = vi.fn().mockResolvedValue(undefined);
    const queue = new ReceiptQueue(send);
    queue.queue(1);
    await vi.advanceTimersByTimeAsync(300);
    queue.queue(2);
    queue.queue(1);
    await vi.advanceTimersByTimeAsync(299);
    queue.queue(3);
    expect(send).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(send.mock.calls).toEqual([[[1, 2, 3]]]);
    queue.queue(2);
    await vi.advanceTimersByTimeAsync(1000);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it('repeats a failed request every 15 s with the same ids until it succeeds', async () => {
    const send = vi.fn().mockRejectedValueOnce(new Error('down')).mockRejectedValueOnce(new Error('down')).mockResolvedValue(undefined);
    const queue = new ReceiptQueue(send);
    queue.queue(5);
    queue.queue(6);
    await vi.advanceTimersByTimeAsync(600);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(send).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(send.mock.calls).toEqual([[[5, 6]], [[5, 6]], [[5, 6]]]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(send).toHaveBeenCalledTimes(3);
  });

  it('closing cancels the batch and the retries', async () => {
    const send = vi.fn().mockRejectedValue(new Error('down'));
    const queue = new ReceiptQueue(send);
    queue.queue(1);
    await vi.advanceTimersByTimeAsync(600);
    queue.queue(2);
    queue.close();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(send.mock.calls).toEqual([[[1]]]);
  });
});
