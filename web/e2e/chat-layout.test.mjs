// The chat page of the built web UI in Debian's Chromium against the local
// community service: one pane on a narrow window, the group list's width
// dragged to its limits and kept across a reload, and a look in both themes.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch, watchViolations } from './browser.mjs';
import { relayRealtime } from './realtime-relay.mjs';
import { startServer } from './server.mjs';
import { MEMBER_EMAIL, startService } from './service.mjs';

const DIST = fileURLToPath(new URL('../../dist', import.meta.url));
const SHOTS = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const DEPLOYMENT = JSON.parse(readFileSync(fileURLToPath(new URL('../../config/deployment.json', import.meta.url)), 'utf8'));
const BUILT_ROOT = new URL(DEPLOYMENT.service_root);

describe('the chat page against the local service', () => {
  let service;
  let server;
  let browser;
  let token;
  let stopRelay;

  before(async () => {
    service = await startService();
    server = await startServer({ root: DIST, connect: [...DEPLOYMENT.loopback_origins, new URL(service.root).origin] });
    browser = await launch({ viewport: { width: 1280, height: 820 } });
    await watchViolations(browser.context);
    stopRelay = await relayRealtime(browser.context, service.realtimeRoot);
    await browser.context.route(`${BUILT_ROOT.origin}/**`, (route) => {
      const url = new URL(route.request().url());
      return route.continue({ url: new URL(`${url.pathname}${url.search}`, service.root).href });
    });
    token = await service.tokenFor(MEMBER_EMAIL);
    mkdirSync(SHOTS, { recursive: true });
  });

  after(async () => {
    await stopRelay?.();
    await browser?.close();
    await server?.close();
    await service?.stop();
  });

  async function signedIn(path, { width = 1280, theme } = {}) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height: 820 });
    await page.addInitScript(
      ([t, e, chosen]) => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.clear();
        localStorage.setItem('tv.token', t);
        localStorage.setItem('tv.email', e);
        if (chosen) localStorage.setItem('tv.theme', chosen);
      },
      [token, MEMBER_EMAIL, theme],
    );
    await page.goto(`${server.origin}${path}`, { waitUntil: 'load' });
    return page;
  }

  it('at 900 px a group shows alone, and "Back to groups" leads to the list at full width', async () => {
    const page = await signedIn('/chat/7', { width: 900 });
    await page.getByRole('button', { name: 'Back to groups' }).click();
    await page.waitForURL(/\/chat$/);
    const list = page.locator('.chat-pane');
    await list.locator('.group-row').first().waitFor();
    assert.equal(await page.locator('.chat-conversation').count(), 0);
    assert.equal(await page.getByRole('separator', { name: 'Resize group list' }).count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Hide group list' }).count(), 0);
    await list.locator('.group-row-link').nth(1).click();
    await page.waitForURL(/\/chat\/\d+$/);
    assert.equal(await page.locator('.chat-pane').count(), 0);
    await page.close();
  });

  it('dragging the handle stops at 240 and 480 px, and the width survives a reload', async () => {
    const page = await signedIn('/chat');
    const handle = page.getByRole('separator', { name: 'Resize group list' });
    await page.locator('.group-row').first().waitFor();
    const paneWidth = async () => (await page.locator('.chat-pane').boundingBox()).width;
    assert.equal(await paneWidth(), 320);
    const drag = async (dx) => {
      const box = await handle.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + 200);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + dx, box.y + 200, { steps: 8 });
      await page.mouse.up();
    };
    await drag(-400);
    assert.equal(await paneWidth(), 240);
    await drag(600);
    assert.equal(await paneWidth(), 480);
    assert.equal(await handle.getAttribute('aria-valuenow'), '480');
    await page.reload({ waitUntil: 'load' });
    await page.locator('.group-row').first().waitFor();
    assert.equal(await paneWidth(), 480);
    await handle.dblclick();
    assert.equal(await paneWidth(), 320);
    assert.equal(await page.evaluate(() => localStorage.getItem('tv.chat.paneWidth')), '320');
    await page.close();
  });

  it('looks right in both themes', async () => {
    for (const theme of ['light', 'dark']) {
      const page = await signedIn('/chat/7', { theme });
      await page.locator('.group-row').first().waitFor();
      await page.locator('.group-row-active').waitFor();
      await page.screenshot({ path: `${SHOTS}/chat-${theme}.png` });
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
      await page.close();
    }
  });
});
