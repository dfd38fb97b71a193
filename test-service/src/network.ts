// A network between the service and its clients. Loopback answers in
// microseconds, so an answer composed before a change always lands before the
// change's realtime event, and no race between a fetch and a change ever shows.
// Here each answer waits after it is composed, and each realtime frame on its
// way, for a base time plus a seeded jitter, in the order each connection sent
// them: a later answer or frame on the same connection never overtakes an
// earlier one, as on one TCP stream.

import { seededRandom } from './random';

export interface NetworkSettings {
  /** Milliseconds every answer and frame spends on its way, before jitter. */
  baseMs: number;
  /** Spread around the base as a fraction of it: 0.5 gives base ± 50 %. */
  jitter: number;
  /** Seed of the jitter, so that a run can be repeated. */
  seed: number;
}

export const NO_NETWORK: NetworkSettings = { baseMs: 0, jitter: 0, seed: 1 };

export class Network {
  private next: () => number;

  constructor(readonly settings: NetworkSettings = NO_NETWORK) {
    this.next = seededRandom(settings.seed);
  }

  get on(): boolean {
    return this.settings.baseMs > 0;
  }

  /** The time the next answer or frame spends on its way. */
  delayMs(): number {
    const { baseMs, jitter } = this.settings;
    if (baseMs <= 0) return 0;
    const spread = baseMs * Math.min(Math.max(jitter, 0), 1);
    return Math.max(0, baseMs - spread + this.next() * 2 * spread);
  }
}

/**
 * What one connection has on its way, first in first out: each item is
 * delivered once its own delay has passed and every earlier item was delivered.
 */
export class Lane {
  private readonly queue: Array<{ at: number; deliver: () => void }> = [];
  private timer: NodeJS.Timeout | null = null;

  constructor(private readonly now: () => number = () => performance.now()) {}

  send(delayMs: number, deliver: () => void): void {
    if (delayMs <= 0 && this.queue.length === 0) {
      deliver();
      return;
    }
    this.queue.push({ at: this.now() + delayMs, deliver });
    if (this.timer === null) this.schedule();
  }

  /** Forgets what is still on its way (the connection closed). */
  drop(): void {
    this.queue.length = 0;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(): void {
    const head = this.queue[0];
    if (!head) return;
    this.timer = setTimeout(() => this.flush(), Math.max(0, head.at - this.now()));
  }

  private flush(): void {
    this.timer = null;
    while (this.queue.length > 0 && this.queue[0]!.at <= this.now()) {
      const { deliver } = this.queue.shift()!;
      try {
        deliver();
      } catch (error) {
        process.stderr.write(`test-service: delivery failed: ${error instanceof Error ? error.message : String(error)}\n`);
      }
    }
    this.schedule();
  }
}

/** One lane per connection, gone with the connection. */
export class Lanes<K extends object> {
  private readonly lanes = new WeakMap<K, Lane>();

  for(key: K): Lane {
    let lane = this.lanes.get(key);
    if (!lane) this.lanes.set(key, (lane = new Lane()));
    return lane;
  }
}

/** Parses "100", "100:0.5" or "100:0.5:7" (base ms, jitter fraction, seed). */
export function parseNetwork(text: string): NetworkSettings {
  const match = /^(\d{1,6})(?::(\d*\.?\d+))?(?::(\d{1,10}))?$/.exec(text.trim());
  if (!match) throw new Error('--network must be BASE_MS[:JITTER[:SEED]], e.g. 100:0.5:7');
  const jitter = match[2] === undefined ? 0 : Number(match[2]);
  if (!(jitter >= 0 && jitter <= 1)) throw new Error('--network jitter must be a fraction from 0 to 1');
  return { baseMs: Number(match[1]), jitter, seed: match[3] === undefined ? 1 : Number(match[3]) };
}
