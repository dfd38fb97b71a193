// Holds realtime work back until it can be judged (the member's block list is
// known), then replays it in arrival order. While closed it keeps only the
// newest calls, so a long wait cannot grow without bound.

export interface Gate {
  readonly isOpen: boolean;
  run<T>(fn: () => T): T | undefined;
  open(): void;
  close(): void;
}

export const REALTIME_GATE_LIMIT = 500;

export function createGate(limit = REALTIME_GATE_LIMIT): Gate {
  let isOpen = false;
  let queue: (() => unknown)[] = [];
  return {
    get isOpen() {
      return isOpen;
    },
    run<T>(fn: () => T): T | undefined {
      if (isOpen) return fn();
      queue.push(fn);
      if (queue.length > limit) queue.splice(0, queue.length - limit);
      return undefined;
    },
    open() {
      if (isOpen) return;
      isOpen = true;
      const pending = queue;
      queue = [];
      for (const fn of pending) {
        try {
          fn();
        } catch {
          // One bad event must not hold back the ones after it.
        }
      }
    },
    close() {
      isOpen = false;
      queue = [];
    },
  };
}

/** The one gate every realtime handler runs through. */
export const realtimeGate: Gate = createGate(REALTIME_GATE_LIMIT);
