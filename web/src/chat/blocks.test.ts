import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { fetchBlocks } from '../foundation/moderation-api';
import type { Block, Paginated } from '../foundation/schemas';
import { sessionStore } from '../foundation/session';
import {
  blockedUserIds,
  isBlocked,
  loadBlockList,
  onBlockListLoaded,
  resetBlockList,
  setBlocked,
} from './blocks';
import { createGate, realtimeGate } from './gate';

vi.mock('../foundation/moderation-api', () => ({ fetchBlocks: vi.fn() }));
const fetchBlocksMock = vi.mocked(fetchBlocks);

function page(ids: number[], current = 1, last = 1): Paginated<Block> {
  return {
    data: ids.map((id) => ({ id: id * 10, blocked_user_id: id })),
    current_page: current,
    last_page: last,
  };
}

const failure = () => Promise.reject(new ApiError('Server error', 500));

describe('createGate', () => {
  it('runs at once when open; queued calls replay in order on opening, failures ignored', () => {
    const gate = createGate(5);
    const seen: number[] = [];
    gate.run(() => seen.push(1));
    gate.run(() => {
      throw new Error('bad event');
    });
    gate.run(() => seen.push(2));
    expect(seen).toEqual([]);
    gate.open();
    expect(seen).toEqual([1, 2]);
    expect(gate.run(() => 42)).toBe(42);
    gate.open(); // nothing to replay twice
    expect(seen).toEqual([1, 2]);
  });

  it('keeps only the newest calls beyond its limit, and forgets them on closing', () => {
    const gate = createGate(500);
    const seen: number[] = [];
    for (let i = 1; i <= 520; i++) gate.run(() => seen.push(i));
    gate.open();
    expect(seen).toHaveLength(500);
    expect(seen[0]).toBe(21);
    expect(seen.at(-1)).toBe(520);

    gate.close();
    gate.run(() => seen.push(-1));
    gate.close();
    gate.open();
    expect(seen).not.toContain(-1);
  });
});

describe('the block list', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    fetchBlocksMock.mockReset();
    sessionStore.signIn('token-a', 'Member@Brindlemoor.test');
    resetBlockList('member@brindlemoor.test');
  });
  afterEach(() => {
    sessionStore.clear();
    vi.useRealTimers();
  });

  it('reads every page, keeps ids set meanwhile, opens the gate and tells its listeners', async () => {
    fetchBlocksMock.mockImplementation(async (n) => (n === 1 ? page([7, 8], 1, 2) : page([9], 2, 2)));
    const heard: number[][] = [];
    const stop = onBlockListLoaded((ids) => heard.push([...ids].sort()));
    const replayed: string[] = [];
    realtimeGate.run(() => replayed.push(isBlocked(9) ? 'dropped' : 'shown'));

    const load = loadBlockList();
    setBlocked(3, true);
    await load;
    stop();

    expect(fetchBlocksMock.mock.calls.map(([n]) => n)).toEqual([1, 2]);
    expect([...blockedUserIds].sort()).toEqual([3, 7, 8, 9]);
    expect(heard).toEqual([[3, 7, 8, 9]]);
    // The event that waited is judged with the list in hand.
    expect(replayed).toEqual(['dropped']);
    expect(realtimeGate.isOpen).toBe(true);
    expect(isBlocked(null)).toBe(false);

    await loadBlockList(); // loaded once per account
    expect(fetchBlocksMock).toHaveBeenCalledTimes(2);
  });

  it('retries after 2, 4, 8, 16, 32 s and then every 60 s, opening the gate after the third failure', async () => {
    fetchBlocksMock.mockImplementation(failure);
    await loadBlockList();
    const attemptAt: number[] = [0];
    let last = fetchBlocksMock.mock.calls.length;
    const gateAfter: boolean[] = [realtimeGate.isOpen];
    for (let second = 1; second <= 300 && attemptAt.length < 8; second++) {
      await vi.advanceTimersByTimeAsync(1_000);
      if (fetchBlocksMock.mock.calls.length !== last) {
        last = fetchBlocksMock.mock.calls.length;
        attemptAt.push(second);
        gateAfter.push(realtimeGate.isOpen);
      }
    }
    const gaps = attemptAt.slice(1).map((at, i) => at - attemptAt[i]!);
    expect(gaps).toEqual([2, 4, 8, 16, 32, 60, 60]);
    expect(gateAfter.slice(0, 4)).toEqual([false, false, true, true]);

    // A success ends the retries.
    fetchBlocksMock.mockImplementation(async () => page([5]));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(isBlocked(5)).toBe(true);
    const calls = fetchBlocksMock.mock.calls.length;
    await vi.advanceTimersByTimeAsync(600_000);
    expect(fetchBlocksMock.mock.calls.length).toBe(calls);
  });

  it('an account change empties the list, closes the gate and cancels the retry; a late answer is ignored', async () => {
    fetchBlocksMock.mockImplementation(async () => page([4]));
    await loadBlockList();
    expect(realtimeGate.isOpen).toBe(true);

    let answer!: (value: Paginated<Block>) => void;
    fetchBlocksMock.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    sessionStore.signIn('token-b', 'other@brindlemoor.test');
    expect(realtimeGate.isOpen).toBe(false);
    expect(isBlocked(4)).toBe(false);
    const load = loadBlockList();
    sessionStore.signIn('token-c', 'third@brindlemoor.test');
    answer(page([6]));
    await load;
    expect(isBlocked(6)).toBe(false);
    expect(realtimeGate.isOpen).toBe(false);

    fetchBlocksMock.mockImplementation(failure);
    await loadBlockList();
    sessionStore.clear();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fetchBlocksMock).toHaveBeenCalledTimes(3);
  });
});
