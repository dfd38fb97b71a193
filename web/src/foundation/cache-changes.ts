// Changes to cached lists that no fetch already on its way can undo.
//
// A fetch writes what the service composed when its request arrived, and an
// infinite list's page fetch writes the pages the cache held when it began
// with the new page added: either way without whatever changed while it
// travelled (a realtime event, the member's own write, a send's answer). So
// every edit of a cached list goes through `changeCache`: it is applied at
// once to every cached copy, and, while a fetch of one of them is on its way
// (or its first page is loading and there is nothing to edit yet), it is kept
// and applied again to what that fetch writes. A fetch that began after the
// change asked the service after it, so its copy holds the change and nothing
// is kept for it.
//
// Applying a change again must be harmless: each change decides from the
// versions it sees (a message already held, a latest message newer than the
// arrival, an edit older than the copy) whether the copy already has it.
import { partialMatchKey, type QueryCacheNotifyEvent, type QueryClient, type QueryKey } from '@tanstack/react-query';

/** Rewrites one cached copy; answers the same object when the copy already has the change. */
export type CacheChange<T> = (data: T, queryKey: QueryKey) => T;

interface Kept {
  /** The queries it applies to: a key or a key's prefix. */
  filter: QueryKey;
  apply: CacheChange<unknown>;
  /** When it was made; OPEN while the write behind it is still on its way to the service. */
  at: number;
}

interface Fetch {
  queryKey: QueryKey;
  began: number;
}

interface Tracker {
  clock: number;
  kept: Kept[];
  /** Fetches of the query cache on their way, by query hash. */
  fetches: Map<string, Fetch>;
  /** Fetches made outside the query cache whose answer is written into it. */
  outside: Set<Fetch>;
  /** Set while `keepUntilSettled` collects the changes of a write. */
  opening: Kept[] | null;
}

const OPEN = Number.POSITIVE_INFINITY;
const trackers = new WeakMap<QueryClient, Tracker>();

function tracker(client: QueryClient): Tracker {
  const t = trackers.get(client);
  if (t) return t;
  const created: Tracker = { clock: 0, kept: [], fetches: new Map(), outside: new Set(), opening: null };
  trackers.set(client, created);
  client.getQueryCache().subscribe((event) => onCacheEvent(client, created, event));
  return created;
}

/** Starts watching the client's fetches; changes made before this cannot know of fetches begun before it. */
export function trackCacheChanges(client: QueryClient): void {
  tracker(client);
}

const covers = (filter: QueryKey, queryKey: QueryKey) => partialMatchKey(queryKey, filter);

function fetchOnItsWay(client: QueryClient, t: Tracker, filter: QueryKey): boolean {
  for (const fetch of t.outside) if (covers(filter, fetch.queryKey)) return true;
  return client
    .getQueryCache()
    .findAll({ queryKey: filter })
    .some((query) => query.state.fetchStatus !== 'idle');
}

/** Applies the kept changes made after `began` to `data`, in the order they were made. */
function replay(t: Tracker, queryKey: QueryKey, began: number, data: unknown): unknown {
  let next = data;
  for (const change of t.kept) {
    if (change.at > began && covers(change.filter, queryKey)) next = change.apply(next, queryKey);
  }
  return next;
}

/** Forgets the changes that every fetch still on its way began after. */
function prune(t: Tracker): void {
  const running = [...t.fetches.values(), ...t.outside];
  t.kept = t.kept.filter((change) => change.at === OPEN || running.some((f) => f.began < change.at && covers(change.filter, f.queryKey)));
}

function onCacheEvent(client: QueryClient, t: Tracker, event: QueryCacheNotifyEvent): void {
  const { query } = event;
  if (event.type === 'removed') {
    // Cleared at a sign-out, or collected: a change kept for copies that are all gone goes with them.
    t.fetches.delete(query.queryHash);
    const cache = client.getQueryCache();
    t.kept = t.kept.filter((change) => cache.findAll({ queryKey: change.filter }).length > 0);
    prune(t);
    return;
  }
  if (event.type !== 'updated') return;
  const { action } = event;
  if (action.type === 'fetch') {
    t.fetches.set(query.queryHash, { queryKey: query.queryKey, began: t.clock });
    return;
  }
  if (action.type === 'success' && !action.manual) {
    // A fetch not seen beginning (before tracking began) may predate every kept change.
    const began = t.fetches.get(query.queryHash)?.began ?? -1;
    const data = query.state.data;
    if (data !== undefined) {
      const next = replay(t, query.queryKey, began, data);
      if (next !== data) client.setQueryData(query.queryKey, next);
    }
  }
  if (query.state.fetchStatus === 'idle' && t.fetches.delete(query.queryHash)) prune(t);
}

/**
 * Applies `apply` to every cached query under `filter` now, and again to what
 * a fetch of one of them that is already on its way writes.
 */
export function changeCache<T>(client: QueryClient, filter: QueryKey, apply: CacheChange<T>): void {
  const t = tracker(client);
  t.clock += 1;
  for (const [queryKey, data] of client.getQueriesData<T>({ queryKey: filter })) {
    if (data === undefined) continue;
    const next = apply(data, queryKey);
    if (next !== data) client.setQueryData(queryKey, next);
  }
  const change: Kept = { filter, apply: apply as CacheChange<unknown>, at: t.clock };
  if (t.opening) {
    change.at = OPEN;
    t.opening.push(change);
    t.kept.push(change);
  } else if (fetchOnItsWay(client, t, filter)) {
    t.kept.push(change);
  }
}

/** Called once the write is answered: with an error, its changes are not kept for any fetch. */
export type Settle = (error?: unknown) => void;

/**
 * Runs `edit` (which changes the caches for a write the service has not
 * answered yet) and keeps its changes for every fetch, even one begun after
 * them, until the returned function is called once the write has settled:
 * until then the service's copies do not hold them. A write that failed is
 * put back (or fetched again) by its caller, so its changes are dropped.
 */
export function keepUntilSettled<R>(client: QueryClient, edit: () => R): [R, Settle] {
  const t = tracker(client);
  const outer = t.opening;
  const opened: Kept[] = [];
  t.opening = opened;
  let result: R;
  try {
    result = edit();
  } finally {
    t.opening = outer;
  }
  outer?.push(...opened);
  let settled = false;
  return [
    result,
    (error) => {
      if (settled) return;
      settled = true;
      t.clock += 1;
      if (error) t.kept = t.kept.filter((change) => !opened.includes(change));
      else for (const change of opened) change.at = t.clock;
      prune(t);
    },
  ];
}

/**
 * For a fetch made outside the query cache whose answer is then written over
 * a query's data: call before it begins, and write its answer with the
 * returned `write` (or call `end` when it failed), so that the changes made
 * while it travelled are applied to what it writes.
 */
export function fetchOutside<T>(client: QueryClient, queryKey: QueryKey): { write: (data: T) => void; end: () => void } {
  const t = tracker(client);
  const fetch: Fetch = { queryKey, began: t.clock };
  t.outside.add(fetch);
  const end = () => {
    if (t.outside.delete(fetch)) prune(t);
  };
  return {
    write: (data) => {
      client.setQueryData(queryKey, replay(t, queryKey, fetch.began, data));
      end();
    },
    end,
  };
}
