// The local community service for the browser tests: started with its own
// start command on free loopback ports, stopped with its process group.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const SERVICE_DIR = fileURLToPath(new URL('../../test-service', import.meta.url));
const READY = /ready at (http:\/\/127\.0\.0\.1:\d+\/) \(realtime (ws:\/\/127\.0\.0\.1:\d+)/;
const START_TIMEOUT_MS = 60_000;
const STOP_TIMEOUT_MS = 5_000;
const CALL_TIMEOUT_MS = 30_000;

export const MEMBER_EMAIL = 'member@brindlemoor.test';

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // Already gone.
  }
}

/**
 * A network between the service and the page, as `{ base_ms, jitter, seed }`: each
 * answer, once composed, and each realtime frame spends base_ms ± jitter (a fraction)
 * on its way, in order per connection. Loopback alone hides every race between a fetch
 * and a change; data paths are tested with one.
 */
export const NETWORK = Object.freeze({ base_ms: 100, jitter: 0.5, seed: 1 });

const networkOption = (network) => (network ? ['--network', `${network.base_ms}:${network.jitter ?? 0}:${network.seed ?? 1}`] : []);

/** Started with `network` (see NETWORK) from its first answer on, or none. */
export function startService({ network = null } = {}) {
  const child = spawn('npm', ['start', '--silent', '--', '--port', '0', '--realtime-port', '0', ...networkOption(network)], {
    cwd: SERVICE_DIR,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const onExit = () => killGroup(child, 'SIGKILL');
  process.once('exit', onExit);
  return new Promise((resolve, reject) => {
    let output = '';
    const fail = (why) => {
      clearTimeout(timer);
      killGroup(child, 'SIGKILL');
      reject(new Error(`test service did not start: ${why}\n${output}`));
    };
    const timer = setTimeout(() => fail('no ready line in time'), START_TIMEOUT_MS);
    child.stderr.on('data', (chunk) => (output += chunk));
    child.once('error', (error) => fail(error.message));
    child.once('exit', (code) => fail(`exited with ${code}`));
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const ready = READY.exec(output);
      if (!ready) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      child.stdout.removeAllListeners('data');
      child.stdout.resume();
      const root = ready[1];
      resolve({
        root,
        /** The realtime server, as "ws://127.0.0.1:<port>/". */
        realtimeRoot: `${ready[2]}/`,
        async call(method, path, { token, body } = {}) {
          const headers = { Accept: 'application/json' };
          if (token) headers.Authorization = `Bearer ${token}`;
          if (body !== undefined) headers['Content-Type'] = 'application/json';
          const response = await fetch(new URL(path, root), {
            method,
            headers,
            body: body === undefined ? undefined : JSON.stringify(body),
            signal: AbortSignal.timeout(CALL_TIMEOUT_MS),
          });
          const text = await response.text();
          return { status: response.status, body: text ? JSON.parse(text) : null };
        },
        /** Puts a network between service and page from the next answer on (null: none); clears the other faults. */
        async setNetwork(network) {
          const set = await this.call('PUT', '_dev/faults', { body: { network } });
          if (set.status !== 200) throw new Error(`_dev/faults answered ${set.status}`);
        },
        async tokenFor(email = MEMBER_EMAIL) {
          await this.call('POST', 'api/auth/send-magic-link', { body: { email } });
          const mail = await this.call('GET', `_dev/mailbox?email=${encodeURIComponent(email)}`);
          const swapped = await this.call('POST', 'api/auth/swap-code-for-token', { body: { email, code: mail.body.data.code } });
          if (swapped.status !== 200) throw new Error(`swap-code-for-token answered ${swapped.status}`);
          return swapped.body.data.token;
        },
        stop() {
          process.off('exit', onExit);
          if (child.exitCode !== null) return Promise.resolve();
          return new Promise((done) => {
            const force = setTimeout(() => killGroup(child, 'SIGKILL'), STOP_TIMEOUT_MS);
            child.once('exit', () => {
              clearTimeout(force);
              done();
            });
            killGroup(child, 'SIGTERM');
          });
        },
      });
    });
  });
}
