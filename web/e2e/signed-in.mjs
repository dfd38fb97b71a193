// One browser signed in to the local community service, the way the built web UI
// runs against it: the page served with the policy the program gives it, the
// deployment's service address routed to the service on its free port, the
// realtime connection relayed, and a member's token in the session store.
// The steps it is made of serve the fixture pages' tests against the service too.
import { launch, watchViolations } from './browser.mjs';
import { BUILT_ROOT, DEPLOYMENT, DIST, SHOTS } from './places.mjs';
import { relayRealtime } from './realtime-relay.mjs';
import { startServer } from './server.mjs';
import { MEMBER_EMAIL, startService } from './service.mjs';

export { SHOTS };

/**
 * The local service, a page server for each of `roots` whose policy admits it (beside
 * the `connect` origins), and a browser that records policy violations, sends its
 * requests to the deployment's service root on to the service and, with `relay`, its
 * realtime connections to the service's realtime server; `network` as in service.mjs.
 */
export async function startOnService({ roots, connect = [BUILT_ROOT.origin], viewport, relay = false, network = null }) {
  const service = await startService({ network });
  const admitted = [...connect, new URL(service.root).origin];
  const servers = [];
  for (const root of roots) servers.push(await startServer({ root, connect: admitted }));
  const browser = await launch(viewport ? { viewport } : {});
  await watchViolations(browser.context);
  const stopRelay = relay ? await relayRealtime(browser.context, service.realtimeRoot) : () => {};
  await browser.context.route(`${BUILT_ROOT.origin}/**`, (route) => {
    const url = new URL(route.request().url());
    return route.continue({ url: new URL(`${url.pathname}${url.search}`, service.root).href });
  });
  return {
    service,
    servers,
    browser,
    async close({ serviceStopped = false } = {}) {
      stopRelay();
      await browser.close();
      for (const server of servers) await server.close();
      if (!serviceStopped) await service.stop();
    },
  };
}

/** Puts a member's session in the page's store, in place of whatever it held. */
export function storeSession(page, token, email = MEMBER_EMAIL) {
  return page.evaluate(
    ([t, e]) => {
      localStorage.clear();
      localStorage.setItem('tv.token', t);
      localStorage.setItem('tv.email', e);
    },
    [token, email],
  );
}

/** A new page at `path` of the server at `origin`, signed in from the server's index page first. */
export async function openSignedIn(context, origin, path, token, email = MEMBER_EMAIL) {
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`, { waitUntil: 'load' });
  await storeSession(page, token, email);
  await page.goto(`${origin}${path}`, { waitUntil: 'load' });
  return page;
}

export async function startSignedIn({ width = 1280, height = 820, email = MEMBER_EMAIL } = {}) {
  const { service, servers, browser, close } = await startOnService({
    roots: [DIST],
    connect: DEPLOYMENT.loopback_origins,
    viewport: { width, height },
    relay: true,
  });
  const [server] = servers;
  const token = await service.tokenFor(email);

  return {
    service,
    server,
    browser,
    token,
    /**
     * A new page at `path`, signed in: a theme of its own when one is named, other stored
     * values, the system's colour scheme, and a script of the test's run before the page's.
     */
    async open(path, { theme, width: pageWidth = width, stored = {}, colorScheme = 'light', init = null } = {}) {
      const page = await browser.context.newPage();
      // Whether the browser counts itself online follows the host's network, which a test
      // machine may not have: the page is told it is online, and `window.__setOnline(flag)`
      // changes that as the browser would (with its event).
      await page.addInitScript(() => {
        let online = true;
        Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => online });
        window.__setOnline = (flag) => {
          online = flag;
          window.dispatchEvent(new Event(flag ? 'online' : 'offline'));
        };
      });
      if (init) await page.addInitScript(init);
      await page.setViewportSize({ width: pageWidth, height });
      await page.emulateMedia({ colorScheme });
      const values = theme ? { ...stored, 'tv.theme': theme } : stored;
      await page.addInitScript(
        ([t, e, extra]) => {
          if (sessionStorage.getItem('seeded')) return;
          sessionStorage.setItem('seeded', '1');
          localStorage.clear();
          localStorage.setItem('tv.token', t);
          localStorage.setItem('tv.email', e);
          for (const [key, value] of Object.entries(extra)) localStorage.setItem(key, value);
        },
        [token, email, values],
      );
      await page.goto(`${server.origin}${path}`, { waitUntil: 'load' });
      return page;
    },
    close,
  };
}
