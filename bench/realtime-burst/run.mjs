#!/usr/bin/env node
// Realtime burst: N clients subscribed to one group's channel on the local
// test service receive a burst of M messages sent through the REST API.
// Reports the delivery latency (from the moment a send request leaves to the
// moment a client has the event) as median and 99th percentile.
//
//   node bench/realtime-burst/run.mjs [--clients 200] [--messages 1000] [--concurrency 32]
//
// Needs `npm ci` in test-service/. Everything runs on loopback; the service is
// started as a child process on free ports and stopped at the end.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { numberOption, percentile, repo } from '../lib/runner.mjs';

const serviceDir = join(repo, 'test-service');
const require = createRequire(join(serviceDir, 'package.json'));
const { WebSocket } = require('ws');

const CLIENTS = numberOption('clients', 200);
const MESSAGES = numberOption('messages', 1000);
const CONCURRENCY = numberOption('concurrency', 32);
const GROUP = 7;
const CHANNEL = `App.Models.Group.${GROUP}`;
const DEADLINE_MS = 180_000;

const deadline = setTimeout(() => fail(new Error(`no result within ${DEADLINE_MS / 1000} s`)), DEADLINE_MS);
let child = null;

function fail(error) {
  process.stderr.write(`realtime-burst: ${error.message}\n`);
  child?.kill('SIGTERM');
  process.exit(1);
}

function startService() {
  return new Promise((resolve, reject) => {
    const tsx = join(serviceDir, 'node_modules', '.bin', 'tsx');
    child = spawn(tsx, ['src/main.ts', '--port', '0', '--realtime-port', '0'], { cwd: serviceDir, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /ready at (http:\/\/127\.0\.0\.1:\d+\/) \(realtime ws:\/\/127\.0\.0\.1:(\d+), key ([^,]+),/.exec(out);
      if (match) resolve({ root: match[1], realtimePort: Number(match[2]), key: match[3] });
    });
    child.once('exit', (code) => reject(new Error(`service exited with ${code} before it was ready`)));
  });
}

async function call(root, method, path, { token, body, headers } = {}) {
  const response = await fetch(new URL(path, root), {
    method,
    headers: { Accept: 'application/json', 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}), ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(30_000),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

async function signIn(root, email) {
  await call(root, 'POST', 'api/auth/send-magic-link', { body: { email } });
  const mail = await call(root, 'GET', `_dev/mailbox?email=${encodeURIComponent(email)}`);
  const auth = await call(root, 'POST', 'api/auth/swap-code-for-token', { body: { email, code: mail.data.code } });
  return auth.data.token;
}

function connect(port, key, onEvent) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/app/${key}?protocol=7&client=bench&version=1`);
    const timer = setTimeout(() => reject(new Error('a client did not subscribe within 10 s')), 10_000);
    ws.on('message', (raw) => {
      const frame = JSON.parse(raw.toString());
      if (frame.event === 'pusher:connection_established') {
        ws.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel: CHANNEL } }));
      } else if (frame.event === 'pusher_internal:subscription_succeeded') {
        clearTimeout(timer);
        resolve(ws);
      } else if (frame.event === 'message-created') {
        onEvent(JSON.parse(frame.data), performance.now());
      }
    });
    ws.once('error', (error) => (clearTimeout(timer), reject(error)));
  });
}

async function main() {
  const service = await startService();
  const token = await signIn(service.root, 'bea@brindlemoor.test');

  const sentAt = new Map();
  const latencies = [];
  let delivered = 0;
  const onEvent = (payload, at) => {
    const started = sentAt.get(payload.message?.content);
    if (started === undefined) return;
    latencies.push(at - started);
    delivered += 1;
  };

  const sockets = [];
  for (let i = 0; i < CLIENTS; i += 20) {
    const batch = Array.from({ length: Math.min(20, CLIENTS - i) }, () => connect(service.realtimePort, service.key, onEvent));
    sockets.push(...(await Promise.all(batch)));
  }

  const expected = CLIENTS * MESSAGES;
  const burstStart = performance.now();
  let next = 0;
  const sender = async () => {
    while (next < MESSAGES) {
      const content = `burst ${next++}`;
      sentAt.set(content, performance.now());
      await call(service.root, 'POST', `api/chat-groups/${GROUP}/messages`, { token, body: { type: 'text', content } });
    }
  };
  await Promise.all(Array.from({ length: CONCURRENCY }, sender));
  const sendsDone = performance.now();
  const waitUntil = Date.now() + 30_000;
  while (delivered < expected && Date.now() < waitUntil) await new Promise((resolve) => setTimeout(resolve, 20));
  const allDone = performance.now();

  latencies.sort((a, b) => a - b);
  const ms = (value) => `${value.toFixed(1)} ms`;
  process.stdout.write(
    [
      `realtime burst: ${CLIENTS} clients on ${CHANNEL}, ${MESSAGES} messages sent by REST (${CONCURRENCY} requests in flight)`,
      `delivered ${delivered} of ${expected} events`,
      `latency median ${ms(percentile(latencies, 50))}, p99 ${ms(percentile(latencies, 99))}, max ${ms(latencies.at(-1) ?? NaN)}`,
      `sends took ${ms(sendsDone - burstStart)}; last delivery ${ms(allDone - burstStart)} after the first send`,
    ].join('\n') + '\n',
  );

  for (const ws of sockets) ws.terminate();
  child.kill('SIGTERM');
  clearTimeout(deadline);
  if (delivered < expected) process.exitCode = 1;
}

main().catch(fail);
