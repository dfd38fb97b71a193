// One browser signed in to the local community service, the way the built web UI
// runs against it: the page served with the policy the program gives it, the
// deployment's service address routed to the service on its free port, the
// realtime connection relayed, and a member's token in the session store.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launch, watchViolations } from './browser.mjs';
import { relayRealtime } from './realtime-relay.mjs';
import { startServer } from './server.mjs';
import { MEMBER_EMAIL, startService } from './service.mjs';

const DIST = fileURLToPath(new URL('../../dist', import.meta.url));
export const SHOTS = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const DEPLOYMENT = JSON.parse(readFileSync(fileURLToPath(new URL('../../config/deployment.json', import.meta.url)), 'utf8'));
const BUILT_ROOT = new URL(DEPLOYMENT.service_root);

export async function startSignedIn({ width = 1280, height = 820, email = MEMBER_EMAIL } = {}) {
  const service = await startService();
  const server = await startServer({ root: DIST, connect: [...DEPLOYMENT.loopback_origins, new URL(service.root).origin] });
  const browser = await launch({ viewport: { width, height } });
  await watchViolations(browser.context);
  const stopRelay = await relayRealtime(browser.context, service.realtimeRoot);
  await browser.context.route(`${BUILT_ROOT.origin}/**`, (route) => {
    const url = new URL(route.request().url());
    return route.continue({ url: new URL(`${url.pathname}${url.search}`, service.root).href });
  });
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
    async close({ serviceStopped = false } = {}) {
      stopRelay();
      await browser.close();
      await server.close();
      if (!serviceStopped) await service.stop();
    },
  };
}
