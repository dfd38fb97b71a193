// Starting a service on free loopback ports and talking to it as the web UI does.
import { startService, type RunningService, type ServiceOptions } from '../src/service';
import { DEFAULT_SEED } from '../src/data/seed';

export const SECRET = 'test-secret-0123456789abcdef';

export interface Answer {
  status: number;
  // The tests read whatever shape each call answers with.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  body: any;
  headers: Headers;
}

export interface CallOptions {
  token?: string | null;
  body?: unknown;
  headers?: Record<string, string>;
  query?: Record<string, string | number>;
}

export class TestClient {
  constructor(readonly service: RunningService) {}

  get root(): string {
    return this.service.root;
  }

  async call(method: string, path: string, options: CallOptions = {}): Promise<Answer> {
    const url = new URL(path, this.root);
    for (const [key, value] of Object.entries(options.query ?? {})) url.searchParams.set(key, String(value));
    const headers: Record<string, string> = { Accept: 'application/json', 'App-Platform': 'web', 'App-Version': '0.5.1', ...options.headers };
    if (options.token) headers['Authorization'] = `Bearer ${options.token}`;
    let body: string | undefined;
    if (options.body !== undefined) {
      headers['Content-Type'] = 'application/json';
      body = JSON.stringify(options.body);
    }
    const response = await fetch(url, { method, headers, body, signal: AbortSignal.timeout(PATIENCE_MS) });
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : null, headers: response.headers };
  }

  /** Signs in through the mailbox as a person would and returns the bearer token. */
  async signIn(email: string = DEFAULT_SEED.memberEmail): Promise<string> {
    const sent = await this.call('POST', 'api/auth/send-magic-link', { body: { email } });
    if (sent.status !== 200) throw new Error(`send-magic-link answered ${sent.status}`);
    const mail = await this.call('GET', `_dev/mailbox?email=${encodeURIComponent(email)}`);
    const swapped = await this.call('POST', 'api/auth/swap-code-for-token', { body: { email, code: mail.body.data.code } });
    if (swapped.status !== 200) throw new Error(`swap-code-for-token answered ${swapped.status}`);
    return swapped.body.data.token as string;
  }
}

export async function startTestService(options: ServiceOptions = {}): Promise<TestClient> {
  const service = await startService({ port: 0, realtimePort: 0, realtimeSecret: SECRET, ...options });
  return new TestClient(service);
}

// Waits end as soon as their condition holds; the generous default leaves room for a small
// machine running the program's build beside these tests.
export const PATIENCE_MS = 30_000;

/** Resolves when `check` holds, polling; fails after `timeoutMs`. */
export async function waitFor(check: () => boolean, timeoutMs = PATIENCE_MS, what = 'condition'): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export { DEFAULT_SEED };
