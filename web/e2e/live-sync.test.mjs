// Live chat in Debian's Chromium against the local community service and its
// realtime server: another member's message raises the group's unread count and
// shows a desktop alert (a stubbed browser Notification records it); a blocked
// member's message is dropped; with previews hidden the alert names only the group.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, WAIT_MS } from './browser.mjs';
import { relayRealtime } from './realtime-relay.mjs';
import { startServer } from './server.mjs';
import { MEMBER_EMAIL, startService } from './service.mjs';

const FIXTURES = fileURLToPath(new URL('./.out', import.meta.url));
const DEPLOYMENT = JSON.parse(readFileSync(fileURLToPath(new URL('../../config/deployment.json', import.meta.url)), 'utf8'));
const BUILT_ROOT = new URL(DEPLOYMENT.service_root);

const WELCOME = 1;
const BEA = 'bea@brindlemoor.test';
const GUS = 'gus@brindlemoor.test'; // blocked by the member in the seed

/** Stands in for the browser's notifications, granted, recording every one shown. */
function stubNotifications() {
  window.__alerts = [];
  window.Notification = class {
    static permission = 'granted';
    static requestPermission = async () => 'granted';
    constructor(title, options = {}) {
      window.__alerts.push({ title, body: options.body ?? '' });
    }
  };
}

describe('live chat sync against the local service', () => {
  let service;
  let server;
  let browser;
  let stopRelay;

  before(async () => {
    service = await startService();
    server = await startServer({ root: FIXTURES, connect: [BUILT_ROOT.origin, new URL(service.root).origin] });
    browser = await launch();
    await browser.context.addInitScript(stubNotifications);
    await browser.context.route(`${BUILT_ROOT.origin}/**`, (route) => {
      const url = new URL(route.request().url());
      return route.continue({ url: new URL(`${url.pathname}${url.search}`, service.root).href });
    });
    stopRelay = await relayRealtime(browser.context, service.realtimeRoot);
  });

  after(async () => {
    stopRelay?.();
    await browser?.close();
    await server?.close();
    await service?.stop();
  });

  async function signedInPage() {
    const token = await service.tokenFor(MEMBER_EMAIL);
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/index.html`, { waitUntil: 'load' });
    await page.evaluate(([t, e]) => {
      localStorage.clear();
      localStorage.setItem('tv.token', t);
      localStorage.setItem('tv.email', e);
    }, [token, MEMBER_EMAIL]);
    await page.goto(`${server.origin}/live-sync.html`, { waitUntil: 'load' });
    await page.waitForFunction((id) => window.fixture?.subscribed(id), WELCOME, { timeout: WAIT_MS });
    return page;
  }

  const unread = (page) =>
    page.evaluate((id) => Number(document.querySelector(`[data-group="${id}"]`)?.dataset.unread), WELCOME);
  const alerts = (page) => page.evaluate(() => window.__alerts);

  async function post(token, content) {
    const answer = await service.call('POST', `api/chat-groups/${WELCOME}/messages`, { token, body: { type: 'text', content } });
    assert.equal(answer.status, 201, JSON.stringify(answer.body));
  }

  it('counts and alerts for another member, drops a blocked one, and hides the preview when asked', async () => {
    const bea = await service.tokenFor(BEA);
    const gus = await service.tokenFor(GUS);
    const page = await signedInPage();
    const start = await unread(page);

    await post(bea, 'Tea at four?');
    await page.waitForFunction(() => window.__alerts.length === 1, null, { timeout: WAIT_MS });
    assert.equal(await unread(page), start + 1);
    assert.deepEqual(await alerts(page), [{ title: 'Bea Okafor · Welcome', body: 'Tea at four?' }]);

    // Events keep their order on the connection: once the next one is in, the blocked one was seen and dropped.
    await post(gus, 'You cannot see me');
    await page.evaluate(() => window.fixture.hidePreviews(true));
    await post(bea, 'Bring biscuits');
    await page.waitForFunction(() => window.__alerts.length === 2, null, { timeout: WAIT_MS });
    assert.equal(await unread(page), start + 2);
    assert.deepEqual((await alerts(page))[1], { title: 'Brindlemoor', body: 'New message in Welcome' });
    await page.close();
  });
});
