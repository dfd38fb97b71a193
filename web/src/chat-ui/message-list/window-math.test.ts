import { describe, expect, it } from 'vitest';
import { range } from './test-messages';
import {
  capWindow,
  initialWindow,
  latestWindow,
  resolveWindow,
  setWindow,
  shiftDown,
  shiftUp,
  type WindowIds,
} from './window-math';

// Ids 1000.. so that an index and an id are never confused.
const ids800 = range(1000, 800);
const at = (ids: number[], w: WindowIds) => {
  const { start, end } = resolveWindow(ids, w);
  return [start, end];
};

describe('window maths', () => {
  it.each([
    ['800 rows, target at 299', ids800, 299, [289, 588]],
    ['800 rows, target at 750', ids800, 750, [680, 799]],
    ['800 rows, no anchor', ids800, null, [680, 799]],
    ['50 rows, no anchor', range(1, 50), null, [0, 49]],
    ['50 rows, first unread at 43', range(1, 50), 43, [0, 49]],
    ['200 rows, anchor at 5', range(1, 200), 5, [0, 199]],
    ['1000 rows, anchor at 0', range(1, 1000), 0, [0, 299]],
  ] as const)('initial window: %s', (_name, ids, anchor, expected) => {
    expect(at([...ids], initialWindow(ids, anchor))).toEqual(expected);
  });

  it('keeps its rows by id when older pages arrive in front', () => {
    const w = initialWindow(ids800, 299);
    const grown = [...range(500, 500), ...ids800];
    expect(at(grown, w)).toEqual([789, 1088]);
  });

  it('falls back to the newest 120 rows, or through the newest row, when its ids are gone', () => {
    expect(at(ids800, { startId: 1, endId: 2 })).toEqual([680, 799]);
    expect(at(ids800, { startId: 1100, endId: 3 })).toEqual([100, 799]);
  });

  it.each([
    ['clamps the start to 300 rows before the end', 0, 799, [500, 799], null],
    ['clamps indexes to the list', -50, 5000, [500, 799], null],
    ['an end before the last keeps its id', 10, 100, [10, 100], 1100],
  ] as const)('set window %s', (_name, start, end, expected, endId) => {
    const w = setWindow(ids800, start, end);
    expect(at(ids800, w)).toEqual(expected);
    expect(w.endId).toBe(endId);
  });

  it.each([
    ['at the bottom the oldest rows leave', true, [205, 504], null],
    ['reading up the end is pinned', false, [200, 499], 1499],
  ] as const)('growth cap: %s', (_name, atBottom, expected, endId) => {
    // A 300-row window through the newest row; five messages arrive below it.
    const before = range(1000, 500);
    const w = setWindow(before, 200, 499);
    expect(at(before, w)).toEqual([200, 499]);
    const after = range(1000, 505);
    expect(at(after, w)).toEqual([200, 504]);
    const capped = capWindow(after, w, atBottom);
    expect(at(after, capped)).toEqual(expected);
    expect(capped.endId).toBe(endId);
  });

  it.each([
    ['pinned above the newest row', 600, false],
    ['through the newest row, at the bottom', 500, true],
    ['through the newest row, reading up', 500, false],
  ] as const)('a late message sorting inside a full window %s keeps it at 300 rows', (_name, count, atBottom) => {
    // Rows 200..499 are rendered; a message with an earlier time lands among them.
    const before = range(1000, count);
    const w = setWindow(before, 200, 499);
    const after = [...before.slice(0, 350), 9999, ...before.slice(350)];
    const [grownStart = 0, grownEnd = 0] = at(after, w);
    expect(grownEnd - grownStart + 1).toBe(301);
    const [start = 0, end = 0] = at(after, capWindow(after, w, atBottom));
    expect(end - start + 1).toBe(300);
    // Reading up, the rows at the top stay; at the bottom the newest row stays.
    expect(atBottom ? end : start).toBe(atBottom ? after.length - 1 : 200);
  });

  it('growth cap leaves a window of at most 300 rows, and the default window, alone', () => {
    const ids = range(1, 400);
    const w = setWindow(ids, 150, 399);
    expect(capWindow(ids, w, true)).toBe(w);
    const unset: WindowIds = { startId: null, endId: null };
    expect(capWindow(ids, unset, false)).toBe(unset);
  });

  it.each([
    ['400 rows above a 300-row window: both ends move 120 up', range(1, 1000), [400, 699], [280, 579]],
    ['a short window grows upwards', range(1, 1000), [400, 500], [280, 500]],
    ['stops at the first row', range(1, 1000), [50, 349], [0, 299]],
  ] as const)('shift up: %s', (_name, ids, [s, e], expected) => {
    expect(at([...ids], shiftUp(ids, setWindow(ids, s, e)))).toEqual(expected);
  });

  it.each([
    ['moves 120 rows down, keeping 300', [100, 399], [220, 519]],
    ['stops at the newest row', [600, 899], [720, 999]],
  ] as const)('shift down: %s', (_name, [s, e], expected) => {
    const ids = range(1, 1000);
    expect(at(ids, shiftDown(ids, setWindow(ids, s, e)))).toEqual(expected);
  });

  it('latest window is the newest 120 rows', () => {
    expect(at(ids800, latestWindow(ids800))).toEqual([680, 799]);
    expect(latestWindow([])).toEqual({ startId: null, endId: null });
  });
});
