// The outbox's account generation. Every await in the outbox is fenced by it:
// work that resumes after the signed-in account changed sees a new
// generation and stops without touching the new account's list.

let generation = 0;
let controller = new AbortController();
const running = new Set<number>();

export function outboxGeneration(): number {
  return generation;
}

/** Shared by every upload of this generation, so an account change aborts them all. */
export function uploadSignal(): AbortSignal {
  return controller.signal;
}

/** Groups whose worker is running in this generation. */
export const runningWorkers: Set<number> = running;

export function nextGeneration(): void {
  generation += 1;
  controller.abort();
  controller = new AbortController();
  running.clear();
}
