// Live chat in Debian's Chromium against the local community service and its
// realtime server: another member's message raises the group's unread count and
// shows a desktop alert (a stubbed browser Notification records it); a blocked
// member's message is dropped; with previews hidden the alert names only the group.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { FIXTURES } from './places.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { openSignedIn, startOnService } from './signed-in.mjs';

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
  let running;
  let service;
  let server;
  let browser;

  before(async () => {
    running = await startOnService({ roots: [FIXTURES], relay: true });
    ({ service, servers: [server], browser } = running);
    await browser.context.addInitScript(stubNotifications);
  });

  after(() => running?.close());

  async function signedInPage() {
    const token = await service.tokenFor(MEMBER_EMAIL);
    const page = await openSignedIn(browser.context, server.origin, '/live-sync.html', token);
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
