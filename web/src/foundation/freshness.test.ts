import { hydrate, InfiniteQueryObserver, QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { freshQueryHashes, isFreshThisSession, trackSessionFreshness } from './freshness';
import { sessionStore } from './session';
import { dehydratedState } from './testing/cache-fixtures';

describe('freshness this session', () => {
  let client: QueryClient;
  let stop: () => void;

  beforeEach(() => {
    sessionStore.signIn('token', 'ann@example.com');
    client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    freshQueryHashes.clear();
    stop = trackSessionFreshness(client);
  });
  afterEach(() => {
    stop();
    sessionStore.clear();
  });

  it('restored and hand-written data do not count; an answer from the network does', async () => {
    hydrate(client, dehydratedState({ me: 'ann@example.com', lists: [{ groupId: 4, updatedAt: 1, pages: [3] }] }));
    client.setQueryData(['groups', ''], { pages: [], pageParams: [] });
    expect([isFreshThisSession(['me']), isFreshThisSession(['messages', 4]), isFreshThisSession(['groups', ''])]).toEqual([
      false,
      false,
      false,
    ]);
    await client.fetchQuery({ queryKey: ['me'], queryFn: async () => ({ user: { email: 'ann@example.com' } }) });
    expect(isFreshThisSession(['me'])).toBe(true);

    await client.fetchQuery({ queryKey: ['faqs'], queryFn: async () => Promise.reject(new Error('down')) }).catch(() => {});
    expect(isFreshThisSession(['faqs'])).toBe(false);
  });

  it('a further page of an infinite list does not make the list fresh; its first fetch does', async () => {
    const options = {
      queryFn: async ({ pageParam }: { pageParam: number }) => ({ page: pageParam }),
      initialPageParam: 1,
      getNextPageParam: (last: { page: number }) => last.page + 1,
      staleTime: Infinity,
    };
    client.setQueryData(['messages', 4], { pages: [{ page: 1 }], pageParams: [1] });
    const observer = new InfiniteQueryObserver(client, { ...options, queryKey: ['messages', 4] });
    const unsubscribe = observer.subscribe(() => {});
    await observer.fetchNextPage();
    expect(client.getQueryData<{ pages: unknown[] }>(['messages', 4])?.pages).toHaveLength(2);
    expect(isFreshThisSession(['messages', 4])).toBe(false);
    unsubscribe();

    await client.fetchInfiniteQuery({ ...options, queryKey: ['messages', 5] });
    expect(isFreshThisSession(['messages', 5])).toBe(true);
  });

  it('empties when the account changes, not when the same account signs in again', async () => {
    await client.fetchQuery({ queryKey: ['me'], queryFn: async () => 1 });
    sessionStore.signIn('new-token', 'ANN@example.com');
    expect(isFreshThisSession(['me'])).toBe(true);
    sessionStore.signIn('token-b', 'bo@example.com');
    expect(isFreshThisSession(['me'])).toBe(false);
  });
});
