import { describe, expect, it } from 'vitest';
import { shrinkClientState } from './cache-shrink';
import type { MessageSlice } from './schemas';
import { dehydratedState, type ListSpec } from './testing/cache-fixtures';

type Pages = { pages: MessageSlice[]; pageParams: unknown[] };

function lists(state: ReturnType<typeof dehydratedState>) {
  return state.queries
    .filter((query) => query.queryKey[0] === 'messages')
    .map((query) => ({ groupId: query.queryKey[1], data: query.state.data as Pages }));
}

const rootsOf = (state: ReturnType<typeof dehydratedState>) => state.queries.map((query) => query.queryKey[0]);

describe('shrinkClientState', () => {
  it('keeps the 12 most recently updated lists, less those that stop short of the newest message', () => {
    const specs: ListSpec[] = Array.from({ length: 20 }, (_, index) => ({
      groupId: index + 1,
      updatedAt: 1_000 + ((index * 7) % 20), // not in id order
      pages: [3],
      hasMoreAfter: index + 1 === 9,
    }));
    const state = dehydratedState({ me: 'ann@example.com', lists: specs });
    const newest12 = [...specs].sort((a, b) => b.updatedAt - a.updatedAt).slice(0, 12).map((spec) => spec.groupId);
    expect(newest12).toContain(9);
    const kept = lists(shrinkClientState(state, 1)).map((list) => list.groupId);
    expect(kept.sort((a, b) => Number(a) - Number(b))).toEqual(newest12.filter((id) => id !== 9).sort((a, b) => a - b));
    expect(rootsOf(shrinkClientState(state, 1))).toContain('me');
  });

  it('stores a long list as one page of its newest messages', () => {
    const state = dehydratedState({
      lists: [
        { groupId: 1, updatedAt: 3, pages: [100, 150, 150], missingTarget: true },
        { groupId: 2, updatedAt: 2, pages: [90] },
        { groupId: 3, updatedAt: 1, pages: [90], hasMoreBefore: true },
      ],
    });
    const [long, short, shortWithMore] = lists(shrinkClientState(state, 1));
    expect(long!.data.pageParams).toEqual([{}]);
    expect(long!.data.pages).toHaveLength(1);
    const page = long!.data.pages[0]!;
    expect(page.messages.map((message) => message.id)).toEqual(Array.from({ length: 150 }, (_, i) => 251 + i));
    expect([page.hasMoreBefore, page.hasMoreAfter, 'missingTarget' in page]).toEqual([true, false, false]);
    expect(short!.data.pages[0]!.messages).toHaveLength(90);
    expect(short!.data.pages[0]!.hasMoreBefore).toBe(false);
    expect(shortWithMore!.data.pages[0]!.hasMoreBefore).toBe(true);
  });

  it.each([
    [1, 12, 150, 2, true],
    [0.5, 6, 75, 2, true],
    [0.25, 3, 37, 1, true],
    [0.125, 1, 20, 0, false],
  ])('at factor %d keeps %d lists of %d messages, %d feed pages, notifications: %s', (factor, listCount, perList, feedCount, notes) => {
    const state = dehydratedState({
      me: 'ann@example.com',
      lists: Array.from({ length: 14 }, (_, index) => ({ groupId: index + 1, updatedAt: index, pages: [200] })),
      feedPages: 3,
      notifications: true,
      extra: [[['groups', ''], { pages: [{ data: [] }], pageParams: [1] }]],
    });
    const shrunk = shrinkClientState(state, factor);
    const kept = lists(shrunk);
    expect(kept).toHaveLength(listCount);
    expect(kept.every((list) => list.data.pages[0]!.messages.length === perList)).toBe(true);
    const feed = shrunk.queries.find((query) => query.queryKey[0] === 'feed')?.state.data as Pages | undefined;
    expect([feed?.pages.length ?? 0, feed?.pageParams.length ?? 0]).toEqual([feedCount, feedCount]);
    expect(rootsOf(shrunk).includes('notifications')).toBe(notes);
    expect(rootsOf(shrunk)).toEqual(expect.arrayContaining(['me', 'groups']));
    // The state given is left as it was.
    expect(lists(state)).toHaveLength(14);
  });
});
