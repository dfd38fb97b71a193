// Which queries the network has answered since the page loaded (or since the
// account changed), so views can tell restored data from fresh data.
import { hashKey, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { cacheOwner } from './persisted-cache';
import { sessionStore } from './session';

export const freshQueryHashes = new Set<string>();

export function trackSessionFreshness(client: QueryClient): () => void {
  let owner = cacheOwner();
  const stopCache = client.getQueryCache().subscribe((event) => {
    if (event.type !== 'updated' || event.action.type !== 'success' || event.action.manual) return;
    // A further page of an infinite list says nothing about its first page.
    if (event.query.state.fetchMeta?.fetchMore) return;
    freshQueryHashes.add(event.query.queryHash);
  });
  const stopSession = sessionStore.subscribe(() => {
    const current = cacheOwner();
    if (current === owner) return;
    owner = current;
    freshQueryHashes.clear();
  });
  return () => {
    stopCache();
    stopSession();
  };
}

export function isFreshThisSession(queryKey: QueryKey): boolean {
  return freshQueryHashes.has(hashKey(queryKey));
}
