// One shape for every write that shows its result before the service answers:
// cancel the fetches of the queries it touches, snapshot and apply, restore on
// failure, settle. A fetch on its way was asked for before the change and
// would bring the old records back over it, so it is cancelled (its query goes
// back to what it held) and started again once the write has settled, when
// the service's answer includes the change; a page the member asked for still
// comes.
import type { InfiniteData, Query, QueryClient, QueryKey } from '@tanstack/react-query';
import { keepUntilSettled, type Settle } from './cache-changes';

export interface OptimisticWrite<TVars, TContext, TAnswer> {
  /** Keys (or prefixes) of every query the change edits. */
  touches: (vars: TVars) => readonly QueryKey[];
  /** Takes what a failure needs to put back, then changes the caches. */
  apply: (vars: TVars) => TContext;
  /** After a failure, before the settle. */
  restore?: (vars: TVars, context: TContext, error: unknown) => void;
  /** Once the request ended: with its answer and a null error, or after the restore with the failure. */
  settle?: (vars: TVars, context: TContext, answer: TAnswer | undefined, error: unknown) => void;
}

/** The fetches a write cancelled, to start again once it has settled. */
export type Interrupted = readonly { query: Query; meta: Query['state']['fetchMeta'] }[];

export interface OptimisticContext<TContext> {
  context: TContext;
  interrupted: Interrupted;
  /** Lets fetches begun from now on write without the change applied again: the service has it, or refused it. */
  settled: Settle;
}

/**
 * Cancels every fetch in flight of the queries under the given keys. The
 * cancel takes hold at once (the answer is dropped and the query holds what
 * it held before the fetch), so a change written right after it stays.
 */
export function cancelFetches(client: QueryClient, keys: readonly QueryKey[]): Interrupted {
  const interrupted = keys.flatMap((queryKey) =>
    client
      .getQueryCache()
      .findAll({ queryKey, fetchStatus: 'fetching' })
      .map((query) => ({ query, meta: query.state.fetchMeta })),
  );
  for (const { query } of interrupted) void query.cancel({ revert: true });
  return interrupted;
}

/** Starts the cancelled fetches again: a page fetch fetches the same page, a refetch refetches. */
export function resumeFetches(interrupted: Interrupted): void {
  for (const { query, meta } of interrupted) {
    query.fetch(undefined, { meta: meta ?? undefined }).catch(() => {
      // A failure shows through the query's own state, as any fetch's does.
    });
  }
}

/** The onMutate, onError and onSettled of a query mutation that writes optimistically. */
export function optimisticCallbacks<TVars, TContext, TAnswer>(client: QueryClient, write: OptimisticWrite<TVars, TContext, TAnswer>) {
  return {
    onMutate: (vars: TVars): OptimisticContext<TContext> => {
      const interrupted = cancelFetches(client, write.touches(vars));
      // Changes made through changeCache are kept for a fetch begun while the write travels.
      const [context, settled] = keepUntilSettled(client, () => write.apply(vars));
      return { context, interrupted, settled };
    },
    onError: (error: unknown, vars: TVars, state: OptimisticContext<TContext> | undefined) => {
      if (state) write.restore?.(vars, state.context, error);
    },
    onSettled: (answer: TAnswer | undefined, error: unknown, vars: TVars, state: OptimisticContext<TContext> | undefined) => {
      if (!state) return;
      write.settle?.(vars, state.context, answer, error);
      state.settled(error);
      resumeFetches(state.interrupted);
    },
  };
}

/**
 * The same steps for a write called as a plain function: the change shows
 * before this returns its promise, which settles with the answer or the failure.
 */
export async function runOptimistic<TVars, TContext, TAnswer>(
  client: QueryClient,
  write: OptimisticWrite<TVars, TContext, TAnswer>,
  vars: TVars,
  request: (vars: TVars) => Promise<TAnswer>,
): Promise<TAnswer> {
  const steps = optimisticCallbacks(client, write);
  const state = steps.onMutate(vars);
  let answer: TAnswer;
  try {
    answer = await request(vars);
  } catch (error) {
    steps.onError(error, vars, state);
    steps.onSettled(undefined, error, vars, state);
    throw error;
  }
  steps.onSettled(answer, null, vars, state);
  return answer;
}

/** Maps the rows of every page of an infinite list, keeping the list's other fields. */
export function mapPageRows<TPage extends { data: unknown[] }, TParam>(
  data: InfiniteData<TPage, TParam> | undefined,
  map: (rows: TPage['data'], pageIndex: number) => TPage['data'],
): InfiniteData<TPage, TParam> | undefined {
  if (!data) return data;
  return { ...data, pages: data.pages.map((page, index) => ({ ...page, data: map(page.data, index) })) };
}
