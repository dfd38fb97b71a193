import { InfiniteQueryObserver } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryClient } from '../foundation/query-client';
import type { Message, MessageSlice } from '../foundation/schemas';
import { fetchMessages, type MessageCursor } from './api';
import {
  appendAtLiveEdge,
  createMessageFlattener,
  deleteMessageLocally,
  findCachedMessage,
  flattenMessages,
  mapCachedMessages,
  mergeServerMessage,
  pruneMessagesCache,
  resetToLatest,
  scrubBlockedMessages,
  updateMessageEverywhere,
  type AppendResult,
} from './cache-editors';
import { groupKey, messagesKey, type MessagesData } from './keys';
import { cachedGroups, cachedMessages, group, message, putGroups, putMessages, slice } from './testing/chat-fixtures';
import { stopVoiceNoteFor } from './voice/player';

vi.mock('./api', () => ({ fetchMessages: vi.fn() }));
vi.mock('./voice/player', () => ({ stopVoiceNoteFor: vi.fn() }));

beforeEach(() => {
  queryClient.clear();
  vi.clearAllMocks();
});
afterEach(() => queryClient.clear());

describe('appendAtLiveEdge', () => {
  const rows: { name: string; setup: () => void; id: number; result: AppendResult }[] = [
    { name: 'a group never opened', setup: () => {}, id: 9, result: 'uncached' },
    { name: 'an entry without pages', setup: () => putMessages(1, []), id: 9, result: 'uncached' },
    { name: 'a message already held', setup: () => putMessages(1, [slice([1, 2]), slice([3])]), id: 2, result: 'duplicate' },
    {
      name: 'pages away from the live edge',
      setup: () => putMessages(1, [slice([1, 2], { hasMoreAfter: true })]),
      id: 9,
      result: 'detached',
    },
    { name: 'pages at the live edge', setup: () => putMessages(1, [slice([1, 2]), slice([3])]), id: 9, result: 'added' },
  ];

  it.each(rows)('$name: $result', ({ setup, id, result }) => {
    setup();
    const before = cachedMessages(1);
    expect(appendAtLiveEdge(1, message(id))).toBe(result);
    const after = cachedMessages(1);
    if (result === 'added') {
      expect(after).not.toBe(before);
      expect(after!.pages[0]).toBe(before!.pages[0]);
      expect(after!.pages.at(-1)!.messages.map((m) => m.id)).toEqual([3, 9]);
    } else {
      expect(after).toBe(before);
    }
    if (result === 'uncached' && before === undefined) {
      expect(queryClient.getQueryCache().find({ queryKey: messagesKey(1) })).toBeUndefined();
    }
  });

  it('says duplicate when the same message comes twice', () => {
    putMessages(1, [slice([1])]);
    expect([appendAtLiveEdge(1, message(5)), appendAtLiveEdge(1, message(5))]).toEqual(['added', 'duplicate']);
  });

  // A page fetch writes the pages it started from with its own result: what arrived meanwhile
  // must still be there after it, once.
  type Observer = InfiniteQueryObserver<MessageSlice, Error, MessagesData, ReturnType<typeof messagesKey>, MessageCursor>;
  const fetches: { name: string; run: (observer: Observer) => Promise<unknown>; page: MessageSlice }[] = [
    { name: 'an older page', run: (o) => o.fetchPreviousPage(), page: slice([1, 2], { hasMoreBefore: false }) },
    { name: 'every page again', run: (o) => o.refetch(), page: slice([3, 4]) },
  ];
  it.each(fetches)('keeps the arrivals during $name', async ({ run, page }) => {
    putMessages(1, [slice([3, 4], { hasMoreBefore: true })]);
    let answer!: (value: MessageSlice) => void;
    const observer: Observer = new InfiniteQueryObserver(queryClient, {
      queryKey: messagesKey(1),
      queryFn: () => new Promise<MessageSlice>((resolve) => (answer = resolve)),
      initialPageParam: {} as MessageCursor,
      getPreviousPageParam: (first: MessageSlice): MessageCursor | undefined => (first.hasMoreBefore ? { before: first.messages[0]!.id } : undefined),
      getNextPageParam: () => undefined,
      staleTime: Infinity,
    });
    const stop = observer.subscribe(() => {});
    const fetching = run(observer);
    expect(appendAtLiveEdge(1, message(5))).toBe('added');
    expect(appendAtLiveEdge(1, message(6))).toBe('added');
    answer(page);
    await fetching;
    stop();
    const ids = flattenMessages(cachedMessages(1)).map((m) => m.id);
    expect(ids.slice(-2)).toEqual([5, 6]);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe('flattenMessages', () => {
  it('keeps one copy of a message held by two pages, the later one, in time order', () => {
    const early = message(7, { content: 'old copy' });
    const late = message(7, { content: 'new copy' });
    const data = {
      pages: [
        { messages: [message(9, { created_at: '2026-03-01T09:00:00.000Z' }), early], hasMoreBefore: false, hasMoreAfter: true },
        { messages: [late, message(3, { created_at: null }), message(2, { created_at: '2026-03-01T09:00:00.000Z' })], hasMoreBefore: true, hasMoreAfter: false },
      ],
      pageParams: [{}, { after: 7 }],
    };
    const flat = flattenMessages(data);
    expect(flat.map((m) => m.id)).toEqual([3, 2, 9, 7]);
    expect(flat.find((m) => m.id === 7)!.content).toBe('new copy');
    expect(flattenMessages(undefined)).toEqual([]);
  });
});

describe('createMessageFlattener', () => {
  const at = (id: number, second: number) => message(id, { created_at: `2026-03-01T10:00:${String(second).padStart(2, '0')}.000Z` });
  const data = (...pages: Message[][]): MessagesData => ({
    pages: pages.map((messages) => ({ messages, hasMoreBefore: false, hasMoreAfter: false })),
    pageParams: pages.map(() => ({})),
  });
  const grow = (base: MessagesData, ...added: Message[]): MessagesData => {
    const pages = base.pages.slice();
    const newest = pages[pages.length - 1]!;
    pages[pages.length - 1] = { ...newest, messages: [...newest.messages, ...added] };
    return { ...base, pages };
  };
  const first = data([at(1, 1), at(2, 2)], [at(3, 3), at(4, 4)]);

  // Each case: what the query holds next; the list must be the full merge and sort of it.
  const cases: { name: string; next: MessagesData; extended: boolean }[] = [
    { name: 'one arrival at the end', next: grow(first, at(5, 5)), extended: true },
    { name: 'two arrivals in order', next: grow(first, at(5, 5), at(6, 6)), extended: true },
    { name: 'an arrival older than the newest held', next: grow(first, at(5, 0)), extended: false },
    { name: 'an arrival at the same time with a lower id', next: grow(first, at(0, 4)), extended: false },
    { name: 'a new copy of a message held on an older page', next: grow(first, { ...at(2, 2), content: 'edited' }), extended: false },
    { name: 'the same message twice in one change', next: grow(first, at(5, 5), { ...at(5, 6), content: 'again' }), extended: false },
    { name: 'an older page in front', next: { pages: [{ messages: [at(0, 0)], hasMoreBefore: false, hasMoreAfter: false }, ...first.pages], pageParams: [{}, ...first.pageParams] }, extended: false },
    { name: 'a message edited in the newest page', next: data(first.pages[0]!.messages, [at(3, 3), { ...at(4, 4), content: 'edited' }]), extended: false },
    { name: 'a message removed', next: data(first.pages[0]!.messages, [at(3, 3)]), extended: false },
  ];

  it.each(cases)('$name', ({ next, extended }) => {
    const flatten = createMessageFlattener();
    const before = flatten(first);
    const after = flatten(next);
    expect(after).toEqual(flattenMessages(next));
    if (extended) expect(after.slice(0, before.length).every((m, i) => m === before[i])).toBe(true);
    // The same data again gives the same list; after a full merge the next arrival extends it again.
    expect(flatten(next)).toBe(after);
    const later = grow(next, at(99, 59));
    expect(flatten(later)).toEqual(flattenMessages(later));
  });

  it('starts over after the query has no data', () => {
    const flatten = createMessageFlattener();
    flatten(first);
    expect(flatten(undefined)).toEqual([]);
    const other = data([at(7, 7)]);
    expect(flatten(other)).toEqual(flattenMessages(other));
  });
});

describe('pruneMessagesCache', () => {
  it.each([
    { name: 'target held', pages: [slice([1, 2], { hasMoreAfter: true })], target: 2, kept: true },
    { name: 'target missing', pages: [slice([1, 2])], target: 5, kept: false },
    { name: 'no target at the live edge', pages: [slice([1, 2])], target: undefined, kept: true },
    { name: 'no target away from the live edge', pages: [slice([1, 2], { hasMoreAfter: true })], target: undefined, kept: false },
  ])('$name: kept $kept', ({ pages, target, kept }) => {
    putMessages(1, pages);
    putMessages(2, [slice([50], { hasMoreAfter: true })]);
    pruneMessagesCache(1, target);
    expect(cachedMessages(1) !== undefined).toBe(kept);
    expect(cachedMessages(2)).toBeDefined();
  });
});

describe('resetToLatest', () => {
  it('makes the newest page the only page', async () => {
    putMessages(1, [slice([1, 2], { hasMoreAfter: true }), slice([3], { hasMoreAfter: true })]);
    vi.mocked(fetchMessages).mockResolvedValueOnce(slice([90, 91], { hasMoreBefore: true }));
    await resetToLatest(1);
    expect(fetchMessages).toHaveBeenCalledWith(1, {});
    const data = cachedMessages(1)!;
    expect(data.pageParams).toEqual([{}]);
    expect(data.pages.map((page) => page.messages.map((m) => m.id))).toEqual([[90, 91]]);
  });
});

describe('editing cached messages', () => {
  it('leaves the entry itself in place when nothing changed', () => {
    putMessages(1, [slice([1, 2]), slice([3])]);
    const before = cachedMessages(1);
    mapCachedMessages(1, (m) => m);
    expect(cachedMessages(1)).toBe(before);
    mapCachedMessages(1, (m) => (m.id === 3 ? { ...m, content: 'changed' } : m));
    const after = cachedMessages(1)!;
    expect(after.pages[0]).toBe(before!.pages[0]);
    expect(findCachedMessage(1, 3)!.content).toBe('changed');
  });

  it('reaches the message in its pages, in every group list and in the single group', () => {
    putMessages(1, [slice([1, 2])]);
    putGroups([group(1, { latest_message: message(2) }), group(4, { latest_message: message(2) })]);
    putGroups([group(1, { latest_message: message(2) })], 'gro');
    queryClient.setQueryData(groupKey(1), group(1, { latest_message: message(2) }));
    updateMessageEverywhere(1, 2, (m) => ({ ...m, content: 'everywhere' }));
    expect(findCachedMessage(1, 2)!.content).toBe('everywhere');
    expect(cachedGroups().map((g) => g.latest_message!.content)).toEqual(['everywhere', 'message 2']);
    expect(cachedGroups('gro')[0]!.latest_message!.content).toBe('everywhere');
    expect(queryClient.getQueryData<ReturnType<typeof group>>(groupKey(1))!.latest_message!.content).toBe('everywhere');
  });

  it('takes the server copy but keeps a read state the page already has', () => {
    putMessages(1, [{ ...slice([]), messages: [message(1, { is_read: true, read_at: '2026-03-01T11:00:00Z' }), message(2)] }]);
    mergeServerMessage(1, message(1, { content: 'from server', is_read: false, read_at: null }));
    mergeServerMessage(1, message(2, { content: 'second', is_read: true }));
    expect(findCachedMessage(1, 1)).toMatchObject({ content: 'from server', is_read: true, read_at: '2026-03-01T11:00:00Z' });
    expect(findCachedMessage(1, 2)).toMatchObject({ content: 'second', is_read: true });
  });

  it('deletes a message locally: a tombstone, quotes marked deleted, its voice note stopped', () => {
    const quote = { id: 1, user: { id: 2, name: 'Bea' }, type: 'image', content: 'look', media_url: 'a.jpg', thumbnail_url: 't.jpg', duration_ms: null };
    putMessages(1, [
      {
        ...slice([]),
        messages: [
          message(1, { type: 'image', media_url: 'a.jpg', reactions: [{ emoji: '👍', count: 1, user_ids: [3] }] }),
          message(2, { reply_to: quote }),
          message(3, { reply_to: { ...quote, id: 99 } }),
        ],
      },
    ]);
    deleteMessageLocally(1, 1);
    expect(stopVoiceNoteFor).toHaveBeenCalledWith(1);
    expect(findCachedMessage(1, 1)).toMatchObject({ is_deleted: true, content: null, media_url: null, reactions: [] });
    expect(findCachedMessage(1, 2)!.reply_to).toMatchObject({ id: 1, type: 'image', is_deleted: true, content: null, media_url: null, thumbnail_url: null, user: { id: 2 } });
    expect(findCachedMessage(1, 3)!.reply_to).toMatchObject({ id: 99, is_deleted: false, content: 'look' });
  });
});

describe('scrubBlockedMessages', () => {
  it('does nothing for an empty set, not even an invalidation', () => {
    putMessages(1, [slice([1])]);
    putGroups([group(1, { latest_message: message(1) })]);
    const before = cachedMessages(1);
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
    scrubBlockedMessages(new Set());
    expect(invalidate).not.toHaveBeenCalled();
    expect(cachedMessages(1)).toBe(before);
  });

  it('drops blocked senders from every group and refetches lists whose latest message is theirs', () => {
    putMessages(1, [slice([1]), { ...slice([]), messages: [message(2, { user: { id: 7 } }), message(3)] }]);
    putMessages(2, [{ ...slice([]), messages: [message(4, { reply_to: { id: 8, user: { id: 7 }, type: 'text' } })] }]);
    putMessages(3, [slice([5])]);
    putGroups([group(1, { latest_message: message(2, { user: { id: 7 } }) })]);
    const untouched = cachedMessages(3);
    const firstPage = cachedMessages(1)!.pages[0];
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
    scrubBlockedMessages(new Set([7]));
    expect(cachedMessages(1)!.pages[0]).toBe(firstPage);
    expect(flattenMessages(cachedMessages(1)).map((m) => m.id)).toEqual([1, 3]);
    expect(findCachedMessage(2, 4)!.reply_to).toBeNull();
    expect(cachedMessages(3)).toBe(untouched);
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ['groups'] });
  });

  it('leaves the group lists alone when no latest message is a blocked member’s', () => {
    putMessages(1, [{ ...slice([]), messages: [message(2, { user: { id: 7 } })] }]);
    putGroups([group(1, { latest_message: message(3) })]);
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
    scrubBlockedMessages(new Set([7]));
    expect(flattenMessages(cachedMessages(1))).toEqual([]);
    expect(invalidate).not.toHaveBeenCalled();
  });
});
