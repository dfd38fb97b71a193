// A page server and a browser around the tests of one file or one describe
// block, for the pages that need no local service: the built web UI or the fixtures.
import { after, before } from 'node:test';
import { launch, watchViolations } from './browser.mjs';
import { startServer } from './server.mjs';

/**
 * Serves `root` (with `onIpc` and `connect` as the server takes them) to a browser
 * launched with `browser` options that records policy violations in its pages;
 * the returned object holds `server` and `browser` once the suite has started.
 */
export function pageSuite({ root, onIpc, connect, browser: options } = {}) {
  const t = {};
  before(async () => {
    t.server = await startServer({ root, onIpc, connect });
    t.browser = await launch(options);
    await watchViolations(t.browser.context);
  });
  after(async () => {
    await t.browser?.close();
    await t.server?.close();
  });
  return t;
}
