// Faults that tests switch on: added latency, a chosen status for a chosen
// path, a throttled upload and dropped realtime connections.

export interface StatusRule {
  /** Path under the service root without its leading "/"; a trailing "*" matches any rest. */
  path: string;
  method: string | null;
  status: number;
  /** How many more requests it answers; null for every one. */
  remaining: number | null;
}

export class Faults {
  latencyMs = 0;
  /** Latency applies only to paths with this prefix; null for every path. */
  latencyPath: string | null = null;
  statusRules: StatusRule[] = [];
  /** Upload speed in bytes per second; null for full speed. */
  uploadBytesPerSecond: number | null = null;

  reset(): void {
    this.latencyMs = 0;
    this.latencyPath = null;
    this.statusRules = [];
    this.uploadBytesPerSecond = null;
  }

  latencyFor(path: string): number {
    if (this.latencyMs <= 0) return 0;
    return this.latencyPath === null || path.startsWith(this.latencyPath) ? this.latencyMs : 0;
  }

  /** The status to answer instead of the real one, using up one of the rule's turns. */
  takeStatus(method: string, path: string): number | null {
    for (const rule of this.statusRules) {
      if (rule.method !== null && rule.method !== method) continue;
      const matches = rule.path.endsWith('*') ? path.startsWith(rule.path.slice(0, -1)) : path === rule.path;
      if (!matches || rule.remaining === 0) continue;
      if (rule.remaining !== null) rule.remaining -= 1;
      return rule.status;
    }
    return null;
  }
}
