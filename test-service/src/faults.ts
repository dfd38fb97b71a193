// Faults that tests switch on: added latency, requests held until the faults
// are cleared, a chosen status for a chosen path, answers dropped after the
// request was carried out, a throttled upload and
// dropped realtime connections, and the network between the service and its
// clients.
import { NO_NETWORK, Network, type NetworkSettings } from './network';

export interface StatusRule {
  /** Path under the service root without its leading "/"; a trailing "*" matches any rest. */
  path: string;
  method: string | null;
  status: number;
  /** How many more requests it answers; null for every one. */
  remaining: number | null;
}

/** Requests that the service carries out in full and whose connection it then drops, never answering. */
export interface DropRule {
  path: string;
  method: string | null;
  remaining: number | null;
}

/** A held request goes on after this long even if nothing clears the faults. */
export const HOLD_LIMIT_MS = 120_000;

export class Faults {
  /**
   * Delays answers after they are composed and realtime frames on their way;
   * clearing the faults brings back the one the service was started with.
   */
  network: Network;
  latencyMs = 0;
  /** Latency applies only to paths with this prefix; null for every path. */
  latencyPath: string | null = null;
  statusRules: StatusRule[] = [];
  /**
   * The service stores such a request, then the connection drops before the
   * answer leaves: the client sees a network failure for a change that was made.
   */
  dropRules: DropRule[] = [];
  /** Upload speed in bytes per second; null for full speed. */
  uploadBytesPerSecond: number | null = null;
  /**
   * Requests under this prefix wait until the faults are cleared (at most
   * HOLD_LIMIT_MS), so that a test decides when they go on, whatever the
   * machine's speed; null holds nothing.
   */
  holdPath: string | null = null;
  private held: Array<() => void> = [];
  /**
   * Answers to GET requests under this prefix are composed and then held, as
   * on a slow network, until the faults are cleared (at most HOLD_LIMIT_MS):
   * a test makes its change while such an answer is on its way. Null holds none.
   */
  holdAnswersPath: string | null = null;
  private heldAnswers: Array<() => void> = [];

  constructor(private readonly startNetwork: NetworkSettings = NO_NETWORK) {
    this.network = new Network(startNetwork);
  }

  setNetwork(settings: NetworkSettings | undefined): void {
    this.network = new Network(settings ?? this.startNetwork);
  }

  reset(): void {
    this.setNetwork(undefined);
    this.latencyMs = 0;
    this.latencyPath = null;
    this.statusRules = [];
    this.dropRules = [];
    this.uploadBytesPerSecond = null;
    this.holdPath = null;
    this.holdAnswersPath = null;
    const held = [...this.held, ...this.heldAnswers];
    this.held = [];
    this.heldAnswers = [];
    for (const release of held) release();
  }

  /** How many composed answers wait to be let go. */
  get heldAnswerCount(): number {
    return this.heldAnswers.length;
  }

  /** Resolves when the composed answer to `method path` may go on its way; null when it is not held. */
  holdAnswer(method: string, path: string): Promise<void> | null {
    if (this.holdAnswersPath === null || method !== 'GET' || !path.startsWith(this.holdAnswersPath)) return null;
    return new Promise((resolve) => {
      const release = () => {
        clearTimeout(timer);
        this.heldAnswers = this.heldAnswers.filter((other) => other !== release);
        resolve();
      };
      const timer = setTimeout(release, HOLD_LIMIT_MS);
      this.heldAnswers.push(release);
    });
  }

  /** Resolves when a request for `path` may go on. */
  holdFor(path: string): Promise<void> | null {
    if (this.holdPath === null || !path.startsWith(this.holdPath)) return null;
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, HOLD_LIMIT_MS);
      this.held.push(() => {
        clearTimeout(timer);
        resolve();
      });
    });
  }

  latencyFor(path: string): number {
    if (this.latencyMs <= 0) return 0;
    return this.latencyPath === null || path.startsWith(this.latencyPath) ? this.latencyMs : 0;
  }

  /** The status to answer instead of the real one, using up one of the rule's turns. */
  takeStatus(method: string, path: string): number | null {
    return takeRule(this.statusRules, method, path)?.status ?? null;
  }

  /** Whether the answer to this request is dropped with its connection, using up one of the rule's turns. */
  takeDrop(method: string, path: string): boolean {
    return method !== 'OPTIONS' && takeRule(this.dropRules, method, path) !== null;
  }
}

/** The first rule that matches the request and has turns left, with one turn used up. */
function takeRule<R extends DropRule>(rules: R[], method: string, path: string): R | null {
  for (const rule of rules) {
    if (rule.method !== null && rule.method !== method) continue;
    const matches = rule.path.endsWith('*') ? path.startsWith(rule.path.slice(0, -1)) : path === rule.path;
    if (!matches || rule.remaining === 0) continue;
    if (rule.remaining !== null) rule.remaining -= 1;
    return rule;
  }
  return null;
}
