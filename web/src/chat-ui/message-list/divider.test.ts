import { describe, expect, it } from 'vitest';
import { msg } from './test-messages';
import { dividerStep, firstUnreadId, type DividerInputs } from './divider';

const ME = 1;

// 50 loaded: every fifth one is the member's own, the rest from member 2.
const fifty = Array.from({ length: 50 }, (_, i) => msg(101 + i, i % 5 === 4 ? ME : 2));
const othersIds = fifty.filter((m) => m.user.id !== ME).map((m) => m.id);

describe('first unread message', () => {
  it.each([
    ['7 unread among 50, own messages between', 7, othersIds[othersIds.length - 7]],
    ['1 unread is the newest from others', 1, othersIds[othersIds.length - 1]],
    ['more unread than loaded: the oldest from others', 180, othersIds[0]],
    ['0 unread: no divider', 0, null],
  ] as const)('%s', (_name, count, expected) => {
    expect(firstUnreadId(fifty, ME, { count, fresh: true })).toBe(expected);
  });

  it('is none without a state or without messages from others', () => {
    expect(firstUnreadId(fifty, ME, null)).toBeNull();
    expect(firstUnreadId([msg(1, ME), msg(2, ME)], ME, { count: 3, fresh: true })).toBeNull();
  });

  it('with 7 unread, the divider stands before the 7th newest message from others', () => {
    const id = firstUnreadId(fifty, ME, { count: 7, fresh: true });
    const after = fifty.filter((m) => m.id >= (id ?? 0) && m.user.id !== ME);
    expect(after).toHaveLength(7);
    expect(fifty.filter((m) => m.id >= (id ?? 0) && m.user.id === ME).length).toBeGreaterThan(0);
  });
});

const settled: DividerInputs = {
  state: null,
  messagesLoaded: true,
  messagesFresh: true,
  messagesFetching: false,
  listFresh: true,
  listFetching: false,
  listUnread: 7,
  singleUnread: undefined,
  othersLoaded: 40,
  hasTarget: false,
  hasOlder: true,
  olderFailed: false,
  fetchingOlder: false,
  pagesHeld: 1,
};

describe('divider state', () => {
  it.each([
    ['fresh data with few unread', {}, { kind: 'set', state: { count: 7, fresh: true } }],
    ['180 unread with 40 from others loaded', { listUnread: 180 }, { kind: 'fetch-older' }],
    ['... while that page loads', { listUnread: 180, fetchingOlder: true }, { kind: 'keep' }],
    ['... with 6 pages held', { listUnread: 180, pagesHeld: 6 }, { kind: 'set', state: { count: 180, fresh: true } }],
    ['... after a failed older fetch', { listUnread: 180, olderFailed: true }, { kind: 'set', state: { count: 180, fresh: true } }],
    ['... with a target', { listUnread: 180, hasTarget: true }, { kind: 'set', state: { count: 180, fresh: true } }],
    ['... at the first message', { listUnread: 180, hasOlder: false }, { kind: 'set', state: { count: 180, fresh: true } }],
    ['a fresh state is final', { state: { count: 3, fresh: true }, listUnread: 9 }, { kind: 'keep' }],
    ['restored data, settled', { messagesFresh: false, listFresh: false }, { kind: 'set', state: { count: 7, fresh: false } }],
    ['restored data while the list fetches', { messagesFresh: false, listFresh: false, listFetching: true }, { kind: 'keep' }],
    ['a provisional state waits for fresh data', { messagesFresh: false, state: { count: 2, fresh: false } }, { kind: 'keep' }],
    ['fresh messages wait for a fetching list', { listFresh: false, listFetching: true }, { kind: 'keep' }],
    [
      'a group missing from the list takes the single-group count',
      { listFresh: false, listUnread: undefined, singleUnread: 4 },
      { kind: 'set', state: { count: 4, fresh: true } },
    ],
    [
      'the single-group query not loaded: the list count stands in',
      { listFresh: false, listUnread: 5, singleUnread: undefined },
      { kind: 'set', state: { count: 5, fresh: true } },
    ],
    ['no count anywhere is 0', { listFresh: false, listUnread: undefined }, { kind: 'set', state: { count: 0, fresh: true } }],
  ] as const)('%s', (_name, change, expected) => {
    expect(dividerStep({ ...settled, ...change })).toEqual(expected);
  });
});
