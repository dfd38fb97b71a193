import { QueryClient } from '@tanstack/react-query';
import { persistQueryClientRestore, persistQueryClientSubscribe } from '@tanstack/react-query-persist-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CACHE_KEY,
  cacheStorage,
  clearPersistedCache,
  persistOptions,
  serializeCache,
  shouldPersistQuery,
} from './persisted-cache';
import { appConfig } from './config';
import type { MessageSlice } from './schemas';
import { sessionStore } from './session';
import { dehydratedState, fillClient, meRecord, type StateSpec } from './testing/cache-fixtures';

const API = 'http://127.0.0.1:8787/';
const OWNER = 'ann@example.com';

interface Stored {
  owner: string;
  api: string;
  client: { buster: string; timestamp: number; clientState: ReturnType<typeof dehydratedState> };
}
const stored = (): Stored | null => JSON.parse(localStorage.getItem(CACHE_KEY) ?? 'null');

/** One write as the persister makes it: the state is stashed, then "pending" is set under the key. */
function write(spec: StateSpec, timestamp = Date.now()) {
  expect(serializeCache({ buster: '0.5.1', timestamp, clientState: dehydratedState(spec) })).toBe('pending');
  cacheStorage.setItem(CACHE_KEY);
}

function storedLists(text: Stored) {
  return text.client.clientState.queries
    .filter((query) => query.queryKey[0] === 'messages')
    .map((query) => (query.state.data as { pages: MessageSlice[] }).pages[0]!.messages.length);
}

describe('shouldPersistQuery', () => {
  it.each([
    [['me'], 'success', true],
    [['me'], 'error', false],
    [['groups', ''], 'success', true],
    [['groups', 'foun'], 'success', false],
    [['group', 5], 'success', false],
    [['messages', 5], 'success', true],
    [['feed', '', 0], 'success', true],
    [['feed', '', 3], 'success', false],
    [['feed', 'cats', 0], 'success', false],
    [['partners', 'all'], 'success', true],
    [['partners', 'search', 'acme'], 'success', false],
    [['notifications', 'unread'], 'success', true],
    [['post', 4], 'success', false],
    [['comments', 4], 'success', false],
    [['saved-posts'], 'success', false],
    [['mentionable', 'posts', ''], 'success', false],
    [['blocks'], 'success', false],
    [['perks'], 'success', false],
    [['faqs'], 'success', true],
    [['categories'], 'success', true],
  ])('%j with status %s: %s', (queryKey, status, expected) => {
    expect(shouldPersistQuery({ queryKey, state: { status } } as never)).toBe(expected);
  });
});

describe('writing the persisted cache', () => {
  beforeEach(() => sessionStore.signIn('token', 'Ann@Example.com'));
  afterEach(() => {
    sessionStore.clear();
    vi.useRealTimers();
  });

  it('stores the state marked with its owner and the service root', () => {
    write({ me: 'Ann@Example.com', lists: [{ groupId: 1, updatedAt: 1, pages: [5] }] }, 1234);
    const text = stored()!;
    expect([text.owner, text.api, text.client.buster, text.client.timestamp]).toEqual([OWNER, API, '0.5.1', 1234]);
    expect(text.client.clientState.queries.map((query) => query.queryKey)).toEqual([['me'], ['messages', 1]]);
  });

  it.each([
    ['before ["me"] has loaded', { lists: [{ groupId: 1, updatedAt: 1, pages: [5] }] }],
    ['for another account', { me: 'bo@example.com' }],
  ])('writes nothing %s, and what was stored stays', (_case, spec) => {
    localStorage.setItem(CACHE_KEY, 'earlier');
    write(spec);
    expect(localStorage.getItem(CACHE_KEY)).toBe('earlier');
  });

  it('writes nothing for a signed-out page', () => {
    sessionStore.clear();
    write({ me: OWNER });
    expect(localStorage.getItem(CACHE_KEY)).toBeNull();
  });

  it.each([
    // characters per message, then what fits: message lists kept and their length, feed pages, notifications
    [1_000, [75, 75, 75, 75, 75, 75], 2, true],
    [4_000, [37, 37, 37], 1, true],
    [15_000, [20], 0, false],
  ])('with %d characters a message, takes the smaller factors in turn until the text fits', (textSize, kept, feed, notes) => {
    const lists = Array.from({ length: 12 }, (_, index) => ({ groupId: index + 1, updatedAt: index, pages: [150], textSize }));
    write({ me: OWNER, lists, feedPages: 2, notifications: true });
    const text = stored()!;
    expect(JSON.stringify(text).length).toBeLessThanOrEqual(1_500_000);
    expect(storedLists(text)).toEqual(kept);
    const roots = text.client.clientState.queries.map((query) => query.queryKey[0]);
    const feedQuery = text.client.clientState.queries.find((query) => query.queryKey[0] === 'feed');
    expect((feedQuery?.state.data as { pages: unknown[] } | undefined)?.pages.length ?? 0).toBe(feed);
    expect(roots.includes('notifications')).toBe(notes);
  });

  it('when no factor fits, the stored text stays as it was', () => {
    localStorage.setItem(CACHE_KEY, 'earlier');
    write({ me: OWNER, lists: [{ groupId: 1, updatedAt: 1, pages: [20], textSize: 80_000 }] });
    expect(localStorage.getItem(CACHE_KEY)).toBe('earlier');
  });

  it('a storage that refuses a text is given the next smaller one', () => {
    const setItem = Storage.prototype.setItem;
    let refusals = 2;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key, value) {
      if (key === CACHE_KEY && refusals-- > 0) throw new DOMException('full', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
    const lists = Array.from({ length: 12 }, (_, index) => ({ groupId: index + 1, updatedAt: index, pages: [150] }));
    write({ me: OWNER, lists });
    expect(storedLists(stored()!)).toEqual([37, 37, 37]);
  });

  it('through the persister: one write per 2 s with the latest state; nothing after sign-out', async () => {
    vi.useFakeTimers();
    const client = new QueryClient();
    const stop = persistQueryClientSubscribe({ queryClient: client, ...persistOptions });
    fillClient(client, { me: OWNER });
    client.setQueryData(['faqs'], [{ id: 1, question: 'Q', answer: 'A' }]);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(localStorage.getItem(CACHE_KEY)).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(stored()!.client.clientState.queries.map((query) => query.queryKey)).toEqual([['me'], ['faqs']]);

    // Sign-out clean-up: the client is cleared and the stored cache removed; nothing comes back.
    client.setQueryData(['categories'], []);
    sessionStore.clear();
    client.clear();
    clearPersistedCache();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(localStorage.getItem(CACHE_KEY)).toBeNull();
    stop();
  });
});

describe('restoring the persisted cache', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    sessionStore.signIn('token', OWNER);
  });
  afterEach(() => sessionStore.clear());

  function storedText(changes: Partial<{ owner: unknown; api: unknown; buster: string; timestamp: number }> = {}) {
    return JSON.stringify({
      owner: 'owner' in changes ? changes.owner : OWNER,
      api: 'api' in changes ? changes.api : API,
      client: {
        buster: changes.buster ?? appConfig.appVersion,
        timestamp: changes.timestamp ?? Date.now() - 60_000,
        clientState: dehydratedState({ me: OWNER }),
      },
    });
  }

  async function restore(text: string) {
    localStorage.setItem(CACHE_KEY, text);
    const client = new QueryClient();
    await persistQueryClientRestore({ queryClient: client, ...persistOptions }).catch(() => {});
    return { restored: client.getQueryData(['me']), left: localStorage.getItem(CACHE_KEY) };
  }

  it('loads the same member’s cache from the same service', async () => {
    const text = storedText();
    expect(await restore(text)).toEqual({ restored: meRecord(OWNER), left: text });
  });

  it.each([
    ['another member’s', storedText({ owner: 'bo@example.com' })],
    ['one without an owner', storedText({ owner: null })],
    ['one from another service root', storedText({ api: 'https://elsewhere.example/' })],
    ['an expired', storedText({ timestamp: Date.now() - 604_800_001 })],
    ['another version’s', storedText({ buster: '0.5.0' })],
    ['an unreadable', '{"owner":'],
    ['a text without a client', JSON.stringify({ owner: OWNER, api: API })],
  ])('removes %s cache and restores nothing', async (_case, text) => {
    expect(await restore(text)).toEqual({ restored: undefined, left: null });
  });

  it('removes every cache on a signed-out page', async () => {
    sessionStore.clear();
    expect(await restore(storedText())).toEqual({ restored: undefined, left: null });
  });
});
