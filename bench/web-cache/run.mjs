#!/usr/bin/env node
// The persisted query cache's write time and stored size for a heavy member
// (12 groups of 150 messages, 2 feed pages), and the time to find links and
// mentions in 20,000-character texts, measured in Debian's Chromium.
//
//   node bench/web-cache/run.mjs [--json FILE]
//
// Needs web/'s packages (npm ci in web/). Prints the results; with --json
// also writes them to FILE. It is not part of the tests.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserTestHelpers, buildPage, writeJson } from '../lib/runner.mjs';

const page = fileURLToPath(new URL('page', import.meta.url));
const out = mkdtempSync(join(tmpdir(), 'brindlemoor-web-cache-'));
const { launch, startServer, WAIT_MS } = await browserTestHelpers();

let server;
let browser;
try {
  await buildPage({ root: page, outDir: out });

  server = await startServer({ root: out });
  browser = await launch();
  const tab = await browser.context.newPage();
  await tab.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
  await tab.waitForFunction(() => window.benchResults !== undefined, null, { timeout: 10 * WAIT_MS });
  const results = await tab.evaluate(() => window.benchResults);
  const version = await browser.context.browser()?.version();

  const cache = results.cacheWrite;
  console.log(`Chromium ${version ?? ''}`.trim());
  console.log(
    `persisted cache, ${cache.groups} groups of ${cache.messagesPerGroup} messages and ${cache.feedPages} feed pages:`,
  );
  console.log(
    `  stored ${cache.storedChars.toLocaleString('en-GB')} characters (${cache.storedLists} lists of ${cache.storedMessagesPerList} messages)`,
  );
  console.log(
    `  dehydrate ${cache.dehydrateMedianMs.toFixed(2)} ms, write ${cache.writeMedianMs.toFixed(2)} ms median (${cache.writeMaxMs.toFixed(2)} ms max) over ${cache.runs} runs`,
  );
  console.log(
    `  of the write: serialising ${cache.stringifyMedianMs.toFixed(2)} ms, storing in local storage ${cache.storeMedianMs.toFixed(2)} ms (medians)`,
  );
  for (const row of results.text) {
    if (row.source) continue;
    console.log(`${row.label}: ${row.medianMs.toFixed(3)} ms median, ${row.maxMs.toFixed(3)} ms max`);
  }
  writeJson({ time: new Date().toISOString(), chromium: version, ...results });
} finally {
  await browser?.close();
  await server?.close();
  rmSync(out, { recursive: true, force: true });
}
