#!/usr/bin/env node
// The conversation's message list under load, in Debian's Chromium against
// the local community service (its group with 5,000 messages):
//   1. a scripted scroll from the newest to the oldest of 3,000 loaded
//      messages and back: the most message rows in the page, the long tasks,
//      and how far the first visible row moves at each shift of the window;
//   2. 50 keystrokes in the composer with 300 rows shown: how many message
//      rows render again (read from React's commit hook);
//   3. 20 arrivals a second for 10 s at the bottom: the rows in the page, and
//      the page's work per arrival: React's components rendered and fibers
//      visited (read from its commit hook, the same in every run however busy
//      the machine), and the main thread's script, style and layout time.
//
//   node bench/message-list/run.mjs [--json FILE] [--arrivals-only] [--names]
//
// --arrivals-only skips 1 and 2 (the window is still brought to the newest of
// the 3,000 loaded messages), for comparing builds on the arrivals alone.
// --names builds the page unminified, so that the components rendered per
// arrival are printed by their own names (the times are then not comparable).
//
// Needs web/'s and test-service/'s packages. Prints each figure; with --json
// also writes them to FILE. It is not part of the tests.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { browserTestHelpers, buildPage, readDeployment, web, writeJson } from '../lib/runner.mjs';

const out = mkdtempSync(join(tmpdir(), 'brindlemoor-message-list-'));
const { launch, MEMBER_EMAIL, startServer, startService, WAIT_MS } = await browserTestHelpers();
// A move of the window adds its rows a batch per frame: the conversation tests' wait for them.
const { rowsSettled } = await import(pathToFileURL(join(web, 'e2e/conversation-page.mjs')).href);

const BUILT_ROOT = new URL(readDeployment().service_root);
const GROUP = 7;
const LOADED = 3000;
const SCROLLER = '.cv-scroller';

// Before any script of the page: long tasks, and React's commit hook, which
// counts the message rows that render with new props while counting is on.
function instrument() {
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__long.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });
  window.__rowRenders = 0;
  window.__counting = false;
  // React's work per commit while __work is set: components whose function
  // ran (mounted, or rendered with new props or state) and fibers visited at
  // all (those rendered plus those compared and bailed out). A subtree whose
  // child list is the one of the last commit was not visited.
  window.__work = null;
  const countWork = (root) => {
    const work = window.__work;
    work.commits += 1;
    const stack = [root.current];
    while (stack.length > 0) {
      const fiber = stack.pop();
      const old = fiber.alternate;
      if (fiber.sibling) stack.push(fiber.sibling);
      work.visited += 1;
      const component = fiber.tag === 0 || fiber.tag === 1 || fiber.tag === 11 || fiber.tag === 15;
      if (component && (old === null || old.memoizedProps !== fiber.memoizedProps || old.memoizedState !== fiber.memoizedState)) {
        work.rendered += 1;
        const type = fiber.type?.render ?? fiber.type?.type ?? fiber.type;
        const name = type?.displayName || type?.name || 'anonymous';
        work.names[name] = (work.names[name] ?? 0) + 1;
      }
      if (fiber.child && (old === null || old.child !== fiber.child)) stack.push(fiber.child);
    }
  };
  const seen = new Map();
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot(_id, root) {
      if (window.__work) countWork(root);
      if (!window.__counting) return;
      const stack = [root.current];
      while (stack.length > 0) {
        const fiber = stack.pop();
        const props = fiber.memoizedProps;
        // A bubble's function component (plain or memoised); a row that did
        // not render again keeps the very props object of its last render.
        if ((fiber.tag === 0 || fiber.tag === 15) && props && typeof props === 'object' && 'message' in props && 'onJumpTo' in props) {
          const before = seen.get(props.message.id);
          if (before !== undefined && before !== props) window.__rowRenders += 1;
          seen.set(props.message.id, props);
        }
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
    },
  };
}

const rows = (page) => page.evaluate((sel) => document.querySelectorAll(`${sel} [id^="message-"]`).length, SCROLLER);
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/** Puts the scroller near an edge and waits for the window to move and settle; the first visible row's drift. */
async function shift(page, edge) {
  const before = await page.evaluate(
    ([sel, where]) => {
      const el = document.querySelector(sel);
      el.scrollTop = where === 'top' ? 60 : el.scrollHeight - el.clientHeight - 60;
      const top = el.getBoundingClientRect().top;
      const all = [...el.querySelectorAll('[id^="message-"]')];
      const row = all.find((r) => r.getBoundingClientRect().bottom > top);
      return { id: row.id, top: row.getBoundingClientRect().top, first: all[0].id, last: all.at(-1).id };
    },
    [SCROLLER, edge],
  );
  await page.waitForFunction(
    ([sel, b]) => {
      const all = document.querySelectorAll(`${sel} [id^="message-"]`);
      return all[0]?.id !== b.first || all[all.length - 1]?.id !== b.last;
    },
    [SCROLLER, before],
    { timeout: WAIT_MS },
  );
  await rowsSettled(page);
  const after = await page.evaluate((id) => document.getElementById(id)?.getBoundingClientRect().top ?? NaN, before.id);
  return Math.abs(after - before.top);
}

const windowEdges = (page) =>
  page.evaluate((sel) => {
    const all = document.querySelectorAll(`${sel} [id^="message-"]`);
    return { first: Number(all[0].id.slice(8)), last: Number(all[all.length - 1].id.slice(8)) };
  }, SCROLLER);

let service;
let server;
let browser;
const results = {};
try {
  await buildPage({
    root: join(web, 'e2e/fixtures'),
    outDir: out,
    base: '/',
    publicDir: join(web, 'public'),
    oxc: { jsx: { runtime: 'automatic' } },
    build: {
      // Components' own names in the figures by name (the build is otherwise the page's own).
      minify: !process.argv.includes('--names'),
      modulePreload: { polyfill: false },
      rolldownOptions: {
        input: { index: join(web, 'e2e/fixtures/index.html'), conversation: join(web, 'e2e/fixtures/conversation.html') },
      },
    },
  });
  service = await startService();
  server = await startServer({ root: out, connect: [BUILT_ROOT.origin, new URL(service.root).origin] });
  browser = await launch({ viewport: { width: 1000, height: 800 } });
  await browser.context.route(`${BUILT_ROOT.origin}/**`, (route) => {
    const url = new URL(route.request().url());
    return route.continue({ url: new URL(`${url.pathname}${url.search}`, service.root).href });
  });
  await browser.context.addInitScript(instrument);
  const token = await service.tokenFor(MEMBER_EMAIL);
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.evaluate(([t, e]) => {
    localStorage.setItem('tv.token', t);
    localStorage.setItem('tv.email', e);
  }, [token, MEMBER_EMAIL]);
  await page.goto(`${server.origin}/conversation.html?group=${GROUP}`);
  await page.waitForSelector('#unread-divider', { timeout: WAIT_MS });

  // 3,000 loaded messages, then to the newest.
  let loaded = await page.evaluate((g) => window.fixture.loaded(g), GROUP);
  while (loaded.count < LOADED) {
    await page.evaluate((g) => window.fixture.loadOlder(g, 1), GROUP);
    loaded = await page.evaluate((g) => window.fixture.loaded(g), GROUP);
  }
  for (let i = 0; i < 60; i++) {
    const edges = await windowEdges(page);
    if (edges.last === loaded.lastId) break;
    await shift(page, 'bottom');
  }
  await page.evaluate((sel) => (document.querySelector(sel).scrollTop = 1e9), SCROLLER);
  await frames(page);

  const arrivalsOnly = process.argv.includes('--arrivals-only');
  // 1. Newest to oldest and back.
  await page.evaluate(() => (window.__long.length = 0));
  const drifts = [];
  let most = await rows(page);
  let typed = false;
  const started = Date.now();
  for (let i = 0; i < 100 && !arrivalsOnly; i++) {
    if ((await windowEdges(page)).first === loaded.firstId) break;
    drifts.push(await shift(page, 'top'));
    most = Math.max(most, await rows(page));
    if (!typed && (await rows(page)) === 300) {
      // 2. 50 keystrokes in the composer while 300 rows are shown.
      typed = true;
      const longBefore = await page.evaluate(() => window.__long.length);
      await page.evaluate(() => {
        window.__counting = true;
        window.__rowRenders = 0;
      });
      const composer = page.getByRole('textbox', { name: /^Message/ });
      await composer.focus();
      await page.keyboard.type('The quick brown fox jumps over the lazy dog, twice', { delay: 15 });
      await frames(page);
      results.keystrokes = await page.evaluate(() => {
        window.__counting = false;
        return { keys: 50, rows: document.querySelectorAll('.cv-scroller [id^="message-"]').length, rowRenders: window.__rowRenders };
      });
      await composer.fill('');
      await page.evaluate((n) => window.__long.splice(n), longBefore);
    }
  }
  const upShifts = drifts.length;
  for (let i = 0; i < 100 && !arrivalsOnly; i++) {
    const edges = await windowEdges(page);
    if (edges.last === loaded.lastId && (await page.getByText('Scroll down for newer messages').count()) === 0) break;
    drifts.push(await shift(page, 'bottom'));
    most = Math.max(most, await rows(page));
  }
  const long = await page.evaluate(() => window.__long.slice());
  if (!arrivalsOnly) results.scroll = {
    loaded: loaded.count,
    shiftsUp: upShifts,
    shiftsDown: drifts.length - upShifts,
    seconds: (Date.now() - started) / 1000,
    mostRows: most,
    longTasksOver50ms: long.filter((d) => d > 50).length,
    longestTaskMs: Math.round(Math.max(0, ...long)),
    maxDriftPx: Math.max(...drifts),
  };

  // 3. 20 arrivals a second for 10 s at the bottom, once 300 rows are shown.
  await page.evaluate((sel) => (document.querySelector(sel).scrollTop = 1e9), SCROLLER);
  await frames(page);
  // The main thread's times, summed by the browser since the page started.
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const threadTimes = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const value = (name) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
    return {
      script: value('ScriptDuration'),
      style: value('RecalcStyleDuration'),
      layout: value('LayoutDuration'),
      task: value('TaskDuration'),
      // CPU time, which a busy machine stretches less than the durations above.
      cpu: value('ThreadTime'),
    };
  };
  let timesBefore = null;
  await page.exposeFunction('__arrivalsBegin', async () => {
    timesBefore = await threadTimes();
  });
  const arrivals = await page.evaluate(
    ([g, sel]) =>
      new Promise((done) => {
        let next = 10_000_000;
        const arrive = () =>
          window.fixture.arrive(g, {
            id: next++,
            chat_group_id: g,
            user: { id: 2, name: 'Bea Okafor' },
            type: 'text',
            content: `Arrival ${next}`,
            created_at: new Date().toISOString(),
          });
        const count = () => document.querySelectorAll(`${sel} [id^="message-"]`).length;
        // Enough at once for 300 rows through the newest, then a few frames to settle.
        for (let i = 300 - count(); i > 0; i--) arrive();
        const el = document.querySelector(sel);
        const seen = [];
        let sent = 0;
        let timer = 0;
        const begin = async () => {
          await window.__arrivalsBegin();
          window.__long.length = 0;
          window.__work = { commits: 0, visited: 0, rendered: 0, names: {} };
          timer = setInterval(tick, 50);
        };
        const tick = () => {
          arrive();
          sent += 1;
          requestAnimationFrame(() => seen.push(count()));
          if (sent === 200) {
            clearInterval(timer);
            setTimeout(() => {
              const distance = el.scrollHeight - el.scrollTop - el.clientHeight;
              const work = window.__work;
              window.__work = null;
              done({ sent, minRows: Math.min(...seen), maxRows: Math.max(...seen), distance, long: window.__long.slice(), work });
            }, 1000);
          }
        };
        setTimeout(begin, 500);
      }),
    [GROUP, SCROLLER],
  );
  const timesAfter = await threadTimes();
  const perArrival = (n) => Math.round((n / arrivals.sent) * 100) / 100;
  const times = Object.fromEntries(Object.keys(timesAfter).map((k) => [k, perArrival(timesAfter[k] - timesBefore[k])]));
  results.arrivals = {
    perSecond: 20,
    seconds: 10,
    sent: arrivals.sent,
    rowsMin: arrivals.minRows,
    rowsMax: arrivals.maxRows,
    distanceFromBottomPx: Math.round(arrivals.distance),
    longTasksOver50ms: arrivals.long.filter((d) => d > 50).length,
    longestTaskMs: Math.round(Math.max(0, ...arrivals.long)),
    perArrival: {
      commits: perArrival(arrivals.work.commits),
      componentsRendered: perArrival(arrivals.work.rendered),
      // The components that rendered, by name, most first.
      renderedByName: Object.fromEntries(
        Object.entries(arrivals.work.names)
          .sort((x, y) => y[1] - x[1])
          .map(([name, n]) => [name, perArrival(n)]),
      ),
      fibersVisited: perArrival(arrivals.work.visited),
      scriptMs: times.script,
      styleMs: times.style,
      layoutMs: times.layout,
      taskMs: times.task,
      mainThreadCpuMs: times.cpu,
    },
  };

  const s = results.scroll;
  if (s) {
    console.log(`scroll newest → oldest → newest over ${s.loaded} loaded messages: ${s.shiftsUp} shifts up, ${s.shiftsDown} down, ${s.seconds.toFixed(1)} s`);
    console.log(`  most message rows in the page: ${s.mostRows} (at most 300)`);
    console.log(`  long tasks over 50 ms: ${s.longTasksOver50ms} (longest ${s.longestTaskMs} ms)`);
    console.log(`  drift of the first visible row per shift: at most ${s.maxDriftPx.toFixed(2)} px (at most 1)`);
  }
  const k = results.keystrokes;
  if (k) console.log(`${k.keys} keystrokes in the composer with ${k.rows} rows shown: ${k.rowRenders} message rows rendered again`);
  const a = results.arrivals;
  console.log(
    `${a.perSecond} arrivals a second for ${a.seconds} s at the bottom: ${a.rowsMin}..${a.rowsMax} rows in the page, ` +
      `${a.distanceFromBottomPx} px from the bottom at the end, ${a.longTasksOver50ms} long tasks over 50 ms (longest ${a.longestTaskMs} ms)`,
  );
  const w = a.perArrival;
  console.log(
    `  per arrival: ${w.commits} React commits, ${w.componentsRendered} components rendered, ${w.fibersVisited} fibers visited; ` +
      `main thread ${w.scriptMs} ms script, ${w.styleMs} ms style, ${w.layoutMs} ms layout, ${w.taskMs} ms in tasks, ${w.mainThreadCpuMs} ms of CPU`,
  );
  console.log(
    `  rendered per arrival: ${Object.entries(w.renderedByName)
      .map(([name, n]) => `${name} ${n}`)
      .join(', ')}`,
  );
  writeJson(results);
} finally {
  await browser?.close();
  await server?.close();
  await service?.stop();
  rmSync(out, { recursive: true, force: true });
}
