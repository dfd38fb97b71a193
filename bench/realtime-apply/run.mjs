#!/usr/bin/env node
// A burst of realtime messages into one group, applied by the web UI's live
// sync in Debian's Chromium: the local service's realtime server pushes the
// messages (10 at a time, spread evenly over the burst) to a signed-in page
// that holds the group's conversation and the group list in its cache. Prints
// the time each event's handling takes and the longest task meanwhile.
//
//   node bench/realtime-apply/run.mjs [--messages 1000] [--within-ms 1000] [--group 7]
//
// Needs web/'s and test-service/'s packages (npm ci in both). Everything runs
// on loopback; the service is started on free ports and stopped at the end.
// It is not part of the tests.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserTestHelpers, buildPage, numberOption, percentile, readDeployment, repo } from '../lib/runner.mjs';

const page = fileURLToPath(new URL('page', import.meta.url));
const out = mkdtempSync(join(tmpdir(), 'brindlemoor-realtime-apply-'));
const MESSAGES = numberOption('messages', 1000);
const WITHIN_MS = numberOption('within-ms', 1000);
const GROUP = numberOption('group', 7);
const BATCH = 10; // the most one trigger request may carry
const LONG_TASK_MS = 50;
const DEADLINE_MS = 120_000;
// What the trace calls one task of a thread, in older and newer Chromium.
const TASK_EVENTS = new Set(['RunTask', 'ThreadControllerImpl::RunTask']);

const deadline = setTimeout(() => {
  console.error(`realtime-apply: no result within ${DEADLINE_MS / 1000} s`);
  process.exit(1);
}, DEADLINE_MS);

// The trigger API needs the secret: one for this run only, never shown.
const secret = randomBytes(24).toString('hex');
process.env.BRINDLEMOOR_REALTIME_SECRET = secret;

const { launch, startServer, startService, WAIT_MS } = await browserTestHelpers();
const Pusher = createRequire(join(repo, 'test-service/package.json'))('pusher');
const deployment = readDeployment();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

function burstMessage(i, at) {
  return {
    message: {
      id: 50_000_000 + i,
      chat_group_id: GROUP,
      user: { id: 2, name: 'Bea Okafor', has_emberline: false },
      type: 'text',
      content: `Burst message ${i + 1} of ${MESSAGES}, with a mention of @[3:Cal Dee] and a little more text to read.`,
      reactions: [],
      is_deleted: false,
      created_at: new Date(at).toISOString(),
    },
  };
}

/** Ends the trace and gives the durations (ms) of the renderer main thread's tasks. */
async function pageTasks(cdp) {
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await complete;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString('utf8') : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const parsed = JSON.parse(text);
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const main = new Set(
    events
      .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  );
  return events
    .filter((e) => e.ph === 'X' && TASK_EVENTS.has(e.name) && main.has(`${e.pid}:${e.tid}`))
    .map((e) => (e.dur ?? 0) / 1000);
}

let service;
let server;
let browser;
try {
  // The page is built for the service started here, so it talks to it directly.
  service = await startService();
  const realtime = new URL(service.realtimeRoot);
  const pageDeployment = join(out, 'deployment.json');
  writeFileSync(
    pageDeployment,
    JSON.stringify({
      ...deployment,
      service_root: service.root,
      realtime: { ...deployment.realtime, host: realtime.hostname, port: Number(realtime.port), scheme: 'ws' },
    }),
  );
  await buildPage({ root: page, outDir: join(out, 'page'), deployment: pageDeployment });

  server = await startServer({ root: join(out, 'page'), connect: [new URL(service.root).origin, realtime.origin] });
  browser = await launch();
  // Alerts are decided and shown as usual; the browser's notifications record them.
  await browser.context.addInitScript(() => {
    window.Notification = class {
      static permission = 'granted';
      static requestPermission = async () => 'granted';
    };
  });

  const token = await service.tokenFor();
  const tab = await browser.context.newPage();
  await tab.goto(`${server.origin}/index.html?group=${GROUP}`, { waitUntil: 'load' });
  await tab.evaluate((t) => {
    localStorage.setItem('tv.token', t);
    localStorage.setItem('tv.email', 'member@brindlemoor.test');
  }, token);
  await tab.reload({ waitUntil: 'load' });
  await tab.waitForFunction(() => window.bench?.ready(), null, { timeout: 2 * WAIT_MS });

  const pusher = new Pusher({
    appId: 'brindlemoor',
    key: deployment.realtime.key,
    secret,
    host: realtime.hostname,
    port: realtime.port,
    useTLS: false,
  });
  // Every task of the page's main thread during the burst, from the browser's own trace.
  const cdp = await browser.context.newCDPSession(tab);
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['toplevel', '__metadata'] },
    transferMode: 'ReturnAsStream',
  });
  await tab.evaluate(() => window.bench.start());
  const started = Date.now();
  const batches = Math.ceil(MESSAGES / BATCH);
  const sends = [];
  for (let b = 0; b < batches; b++) {
    const due = started + (b * WITHIN_MS) / batches;
    if (due > Date.now()) await sleep(due - Date.now());
    const events = [];
    for (let i = b * BATCH; i < Math.min(MESSAGES, (b + 1) * BATCH); i++) {
      events.push({ channel: `App.Models.Group.${GROUP}`, name: 'message-created', data: burstMessage(i, Date.now()) });
    }
    sends.push(pusher.triggerBatch(events));
  }
  await Promise.all(sends);
  const sentMs = Date.now() - started;
  await waitFor('every message to be applied', () => tab.evaluate((n) => window.bench.handled() >= n, MESSAGES), 30_000);
  // A moment for the renders that the last events scheduled.
  await sleep(300);
  const results = await tab.evaluate(() => window.bench.results());
  const tasksMs = await pageTasks(cdp);
  const version = await browser.context.browser()?.version();

  const sorted = [...results.perEventMs].sort((a, b) => a - b);
  const mean = sorted.reduce((sum, ms) => sum + ms, 0) / Math.max(1, sorted.length);
  const longest = Math.max(0, ...tasksMs);
  const over = tasksMs.filter((ms) => ms > LONG_TASK_MS);
  console.log(`Chromium ${version ?? ''}`.trim());
  console.log(`${MESSAGES} messages into group ${GROUP}, sent within ${sentMs} ms, applied within ${(results.lastAt - results.firstAt).toFixed(0)} ms`);
  console.log(
    `time per event: ${mean.toFixed(3)} ms mean, ${percentile(sorted, 50).toFixed(3)} ms median, ` +
      `${percentile(sorted, 99).toFixed(3)} ms 99th percentile, ${sorted.at(-1).toFixed(3)} ms max`,
  );
  console.log(`longest task: ${longest.toFixed(1)} ms of ${tasksMs.length} tasks; tasks over ${LONG_TASK_MS} ms: ${over.length}`);
  console.log(`cached messages of the group afterwards: ${results.cachedMessages}; its unread count: ${results.unread}`);
  console.log(over.length === 0 ? `no task over ${LONG_TASK_MS} ms` : `FAIL: ${over.length} tasks over ${LONG_TASK_MS} ms`);
  process.exitCode = over.length === 0 ? 0 : 1;
} finally {
  clearTimeout(deadline);
  await browser?.close();
  await server?.close();
  await service?.stop();
  rmSync(out, { recursive: true, force: true });
}
