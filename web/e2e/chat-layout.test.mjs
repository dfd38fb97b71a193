// The chat page of the built web UI in Debian's Chromium against the local
// community service: one pane on a narrow window, the group list's width
// dragged to its limits and kept across a reload, and a look in both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { SHOTS, startSignedIn } from './signed-in.mjs';

describe('the chat page against the local service', () => {
  let app;

  before(async () => {
    app = await startSignedIn({ width: 1280 });
    mkdirSync(SHOTS, { recursive: true });
  });

  after(() => app?.close());

  const signedIn = (path, options) => app.open(path, options);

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

  it('on an empty /chat plain ↑ and ↓ move through the groups, the focus staying on the opened row', async () => {
    const page = await signedIn('/chat');
    const rows = page.locator('.group-row-link');
    await rows.nth(2).waitFor();
    const ids = await rows.evaluateAll((links) => links.slice(0, 3).map((link) => link.getAttribute('data-group-row')));
    const focusedRow = () => page.evaluate(() => document.activeElement?.getAttribute('data-group-row') ?? document.activeElement?.tagName);
    const at = (id) => page.waitForURL((url) => url.pathname === `/chat/${id}`, { timeout: WAIT_MS });
    const composerShown = () => page.getByRole('textbox', { name: /^Message / }).waitFor();
    await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());

    for (const [key, index] of [
      ['ArrowDown', 0],
      ['ArrowDown', 1],
      ['ArrowDown', 2],
      ['ArrowUp', 1],
    ]) {
      await page.keyboard.press(key);
      await at(ids[index]);
      await composerShown();
      // The conversation's own focus would come with its first frames.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      assert.equal(await focusedRow(), ids[index], `${key} to the group at ${index}`);
    }
    // ↑ went to the list, not to the member's last message.
    assert.equal(await page.getByRole('textbox', { name: 'Edit message' }).count(), 0);
    // A group opened with the pointer still starts in its composer.
    await rows.nth(0).click();
    await at(ids[0]);
    await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA', null, { timeout: WAIT_MS });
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
