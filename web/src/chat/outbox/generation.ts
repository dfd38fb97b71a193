// The outbox's account generation. Every await in the outbox is fenced by it:
// work that resumes after the signed-in account changed sees a new
// generation and stops without touching the new account's list.

export interface Generation {
  current(): number;
  /** Shared by every upload of this generation, so an account change aborts them all. */
  uploadSignal(): AbortSignal;
  /** Groups whose worker is running in this generation. */
  readonly runningWorkers: Set<number>;
  next(): void;
}

export function createGeneration(): Generation {
  let generation = 0;
  let controller = new AbortController();
  const runningWorkers = new Set<number>();
  return {
    current: () => generation,
    uploadSignal: () => controller.signal,
    runningWorkers,
    next() {
      generation += 1;
      controller.abort();
      controller = new AbortController();
      runningWorkers.clear();
    },
  };
}
