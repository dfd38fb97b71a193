// Runs the local community service for one test file: its own start command
// on free loopback ports, stopped with its whole process group afterwards.
// Point the web UI at it with `vi.mock('@deployment', () => deploymentForTestService())`
// and stop it with `afterAll(stopTestService)`.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// Read from disk: importing it would go through the very module that the tests replace.
// (Paths are joined by hand: the page's URL class stands in for Node's under jsdom.)
const REPO = join(dirname(fileURLToPath(import.meta.url)), '../../../..');
const DEPLOYMENT_FILE = join(REPO, 'config/deployment.json');
const SERVICE_DIR = join(REPO, 'test-service');
const READY = /ready at (http:\/\/127\.0\.0\.1:\d+\/) \(realtime ws:\/\/127\.0\.0\.1:(\d+)/;
const START_TIMEOUT_MS = 30_000;
const STOP_TIMEOUT_MS = 5_000;
const CALL_TIMEOUT_MS = 10_000;

export const MEMBER_EMAIL = 'member@brindlemoor.test';

export interface TestService {
  root: string;
  realtimePort: number;
}

let running: { service: TestService; child: ChildProcess } | null = null;

function killGroup(child: ChildProcess, signal: NodeJS.Signals): void {
  try {
    if (child.pid !== undefined) process.kill(-child.pid, signal);
  } catch {
    // Already gone.
  }
}

function start(): Promise<{ service: TestService; child: ChildProcess }> {
  const child = spawn('npm', ['start', '--silent', '--', '--port', '0', '--realtime-port', '0'], {
    cwd: SERVICE_DIR,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const onExit = () => killGroup(child, 'SIGKILL');
  process.once('exit', onExit);
  child.once('exit', () => process.off('exit', onExit));
  return new Promise((resolve, reject) => {
    let output = '';
    const fail = (why: string) => {
      clearTimeout(timer);
      killGroup(child, 'SIGKILL');
      reject(new Error(`test service did not start: ${why}\n${output}`));
    };
    const timer = setTimeout(() => fail('no ready line in time'), START_TIMEOUT_MS);
    const read = (chunk: Buffer) => {
      output += chunk.toString('utf8');
      const ready = READY.exec(output);
      if (!ready) return;
      clearTimeout(timer);
      child.stdout?.off('data', read);
      child.stdout?.resume();
      resolve({ service: { root: ready[1]!, realtimePort: Number(ready[2]) }, child });
    };
    child.stdout?.on('data', read);
    child.stderr?.on('data', (chunk: Buffer) => {
      output += chunk.toString('utf8');
    });
    child.once('error', (error) => fail(error.message));
    child.once('exit', (code) => fail(`exited with ${code}`));
  });
}

export async function startTestService(): Promise<TestService> {
  running ??= await start();
  return running.service;
}

export function testService(): TestService {
  if (!running) throw new Error('the test service is not running');
  return running.service;
}

/** The deployment values with the service root moved to a freshly started test service. */
export async function deploymentForTestService(): Promise<{ default: unknown }> {
  const service = await startTestService();
  const deployment = JSON.parse(readFileSync(DEPLOYMENT_FILE, 'utf8')) as Record<string, unknown>;
  return { default: { ...deployment, service_root: service.root } };
}

export async function stopTestService(): Promise<void> {
  const current = running;
  running = null;
  if (!current || current.child.exitCode !== null) return;
  const exited = new Promise<void>((resolve) => current.child.once('exit', () => resolve()));
  killGroup(current.child, 'SIGTERM');
  const timer = setTimeout(() => killGroup(current.child, 'SIGKILL'), STOP_TIMEOUT_MS);
  await exited;
  clearTimeout(timer);
}

/** A plain call to the service, outside the web UI's client (for setting up and checking). */
export async function serviceCall(
  method: string,
  path: string,
  options: { token?: string; body?: unknown } = {},
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- tests read whatever shape each call answers with
): Promise<{ status: number; body: any }> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (options.token) headers['Authorization'] = `Bearer ${options.token}`;
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(new URL(path, testService().root), {
    method,
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
    signal: AbortSignal.timeout(CALL_TIMEOUT_MS),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
}

/** The sign-in code that the service "mailed" to the address. */
export async function mailedCode(email: string): Promise<string> {
  const sent = await serviceCall('POST', 'api/auth/send-magic-link', { body: { email } });
  if (sent.status !== 200) throw new Error(`send-magic-link answered ${sent.status}`);
  const mail = await serviceCall('GET', `_dev/mailbox?email=${encodeURIComponent(email)}`);
  return mail.body.data.code as string;
}

/** Signs in through the mailbox and returns the bearer token. */
export async function tokenFor(email: string = MEMBER_EMAIL): Promise<string> {
  const code = await mailedCode(email);
  const swapped = await serviceCall('POST', 'api/auth/swap-code-for-token', { body: { email, code } });
  if (swapped.status !== 200) throw new Error(`swap-code-for-token answered ${swapped.status}`);
  return swapped.body.data.token as string;
}

/** Replaces the service's injected faults (see the service's README). */
export async function setFaults(faults: Record<string, unknown>): Promise<void> {
  const answer = await serviceCall('PUT', '_dev/faults', { body: faults });
  if (answer.status !== 200) throw new Error(`faults answered ${answer.status}`);
}

export async function faults(): Promise<{ status: { path: string; remaining: number | null }[] }> {
  return (await serviceCall('GET', '_dev/faults')).body.data;
}

export async function clearFaults(): Promise<void> {
  await serviceCall('DELETE', '_dev/faults');
}
