// A size-capped copy of part of the query cache in local storage, so that a
// restart shows the member's groups, recent messages, feed and notifications
// at once. It is marked with its owner and the service root, and only the
// same member against the same service gets it back.
import { createSyncStoragePersister } from '@tanstack/query-sync-storage-persister';
import type { DehydratedState, Query } from '@tanstack/react-query';
import type { PersistedClient, PersistQueryClientOptions } from '@tanstack/react-query-persist-client';
import { shrinkClientState } from './cache-shrink';
import { appConfig } from './config';
import { readKey, writeKey } from './local-storage';
import { sessionStore } from './session';

export const CACHE_KEY = 'tv.cache';
export const CACHE_MAX_AGE = 604_800_000;
export const CACHE_MAX_CHARS = 1_500_000;
export const CACHE_THROTTLE_MS = 2_000;
export const SHRINK_FACTORS = [1, 0.5, 0.25, 0.125] as const;
const FOREIGN_CACHE = 'cache belongs to another session';

export const PERSISTED_QUERY_ROOTS: readonly string[] = [
  'me',
  'groups',
  'messages',
  'feed',
  'trending',
  'experiences',
  'partners',
  'notifications',
  'faqs',
  'categories',
];

/** Only successful queries that a restart shows at once; never searches, single records or private lists. */
export function shouldPersistQuery(query: Pick<Query, 'queryKey' | 'state'>): boolean {
  if (query.state.status !== 'success') return false;
  const [root, second, third] = query.queryKey;
  if (typeof root !== 'string' || !PERSISTED_QUERY_ROOTS.includes(root)) return false;
  if (root === 'groups') return second === '';
  if (root === 'feed') return second === '' && third === 0;
  if (root === 'partners') return second === 'all' && query.queryKey.length === 2;
  return true;
}

/** Whose data a new cache may hold: the signed-in member's address in lower case. */
export function cacheOwner(): string | null {
  const { token, email } = sessionStore.get();
  return token && email ? email.toLowerCase() : null;
}

/** Whose data the state holds: the address in its ["me"] record. */
export function persistedOwner(state: DehydratedState): string | null {
  const me = state.queries.find((query) => query.queryKey[0] === 'me');
  const email = (me?.state.data as { user?: { email?: unknown } } | undefined)?.user?.email;
  return typeof email === 'string' && email !== '' ? email.toLowerCase() : null;
}

interface StoredCache {
  owner: string;
  api: string;
  client: PersistedClient;
}

// The persister's own serialisation is bypassed: the state is stashed and
// serialised only by the writer, once per shrink factor it tries.
let stash: PersistedClient | null = null;

export function serializeCache(client: PersistedClient): string {
  stash = client;
  return 'pending';
}

export function deserializeCache(text: string): PersistedClient {
  const stored = JSON.parse(text) as Partial<StoredCache> | null;
  const owner = cacheOwner();
  if (
    typeof stored !== 'object' ||
    stored === null ||
    typeof stored.client !== 'object' ||
    stored.client === null ||
    owner === null ||
    stored.owner !== owner ||
    stored.api !== appConfig.apiBase
  ) {
    throw new Error(FOREIGN_CACHE);
  }
  return stored.client;
}

/** Stores the stashed state under the key, shrinking until it fits; what was stored stays when nothing fits. */
export function writePersistedCache(key: string): void {
  const client = stash;
  stash = null;
  if (!client) return;
  const owner = persistedOwner(client.clientState);
  if (owner === null || owner !== cacheOwner()) return;
  for (const factor of SHRINK_FACTORS) {
    const stored: StoredCache = {
      owner,
      api: appConfig.apiBase,
      client: { ...client, clientState: shrinkClientState(client.clientState, factor) },
    };
    const text = JSON.stringify(stored);
    if (text.length > CACHE_MAX_CHARS) continue;
    try {
      globalThis.localStorage.setItem(key, text);
      return;
    } catch {
      // Storage full: a smaller state may still fit.
    }
  }
}

export const cacheStorage = {
  getItem(key: string): string | null {
    return readKey(key);
  },
  /** The value is the placeholder of `serializeCache`; the stashed state is what gets written. */
  setItem(key: string): void {
    writePersistedCache(key);
  },
  removeItem(key: string): void {
    stash = null;
    writeKey(key, null);
  },
};

export const cachePersister = createSyncStoragePersister({
  storage: cacheStorage,
  key: CACHE_KEY,
  throttleTime: CACHE_THROTTLE_MS,
  serialize: serializeCache,
  deserialize: deserializeCache,
});

export const persistOptions: Omit<PersistQueryClientOptions, 'queryClient'> = {
  persister: cachePersister,
  maxAge: CACHE_MAX_AGE,
  buster: appConfig.appVersion,
  dehydrateOptions: { shouldDehydrateQuery: shouldPersistQuery },
};

export function clearPersistedCache(): void {
  cacheStorage.removeItem(CACHE_KEY);
}
