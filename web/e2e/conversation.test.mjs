// The conversation view in Chromium against the local service: the in-chat
// search from Ctrl+F, dropping pictures while replying, and both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { BIG, conversationSuite, MEMBER_ID, SCROLLER, settle, toBottom, until } from './conversation-page.mjs';

const t = conversationSuite();
const SHOTS = fileURLToPath(new URL('../../build/screenshots/', import.meta.url));

it('Ctrl+F opens the in-chat search, not the page find; Enter walks to older matches and wraps', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  const word = `pineapple${Date.now()}`;
  await t.arrive(page, t.otherToken, [`A ${word} one`, `A ${word} two`, `A ${word} three`]);
  await page.locator(SCROLLER).click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+f');
  const input = page.getByRole('searchbox', { name: 'Search messages' });
  await input.waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.pageFind), 'kept-closed');
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Search messages');
  await input.fill(word);
  const counter = page.getByRole('status').filter({ hasText: /of|No matches/ });
  await page.waitForFunction(() => document.querySelector('.cv-search-counter')?.textContent === '1 of 3');
  const seen = [];
  for (let i = 0; i < 3; i++) {
    await input.press('Enter');
    await settle(page);
    seen.push(await counter.textContent());
  }
  assert.deepEqual(seen, ['2 of 3', '3 of 3', '1 of 3']);
  await input.press('Shift+Enter');
  assert.equal(await counter.textContent(), '3 of 3');

  // A second Ctrl+F selects the search text again.
  await page.locator(SCROLLER).click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+f');
  await page.waitForFunction(() => {
    const el = document.activeElement;
    return el instanceof HTMLInputElement && el.selectionStart === 0 && el.selectionEnd === el.value.length && el.value !== '';
  });
  await input.press('Escape');
  assert.equal(await input.count(), 0);
  await page.close();
});

it('dropping two pictures while replying sends one batch, the first carrying the reply', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  await toBottom(page);
  const [quoted] = await t.arrive(page, t.otherToken, ['Send me the photos please']);
  const row = page.locator(`#message-${quoted.id}`);
  await row.waitFor();
  await row.hover();
  await row.getByRole('button', { name: 'Reply' }).click();
  const cancel = page.getByRole('button', { name: 'Cancel reply' });
  await cancel.waitFor();
  await page.locator('.cv-root').evaluate(async (root) => {
    const png = async (colour) => {
      const canvas = new OffscreenCanvas(40, 30);
      const g = canvas.getContext('2d');
      g.fillStyle = colour;
      g.fillRect(0, 0, 40, 30);
      return new File([await canvas.convertToBlob({ type: 'image/png' })], `${colour}.png`, { type: 'image/png' });
    };
    const data = new DataTransfer();
    data.items.add(await png('red'));
    data.items.add(await png('blue'));
    window.__dropped = data;
    root.dispatchEvent(new DragEvent('dragenter', { dataTransfer: data, bubbles: true, cancelable: true }));
    root.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  const overlay = page.locator('.cv-drop');
  await overlay.waitFor();
  assert.equal(await overlay.innerText(), 'Drop to send\nImages and videos');
  await page.locator('.cv-root').evaluate((root) => {
    root.dispatchEvent(new DragEvent('drop', { dataTransfer: window.__dropped, bubbles: true, cancelable: true }));
  });
  await cancel.waitFor({ state: 'detached' });
  let sent = [];
  await until(
    page,
    async () => {
      const answer = await t.service.call('GET', `api/chat-groups/${BIG}/messages?limit=3&version=2`, { token: t.memberToken });
      sent = answer.body.data.filter((m) => m.type === 'image' && m.user.id === MEMBER_ID);
      return sent.length === 2;
    },
    'both pictures at the service',
  );
  assert.equal(sent[0].reply_to?.id, quoted.id);
  assert.equal(sent[1].reply_to, null);
  assert.equal(await page.locator('.cv-drop').count(), 0);
  await page.close();
});

it('shows the conversation in both themes', async () => {
  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['light', 'dark']) {
    // Something unread each time: the first opening read the group.
    await t.post(t.otherToken, 1, { type: 'text', content: `Morning all, anyone around for the ${theme} mode meetup?` });
    const page = await t.open(`group=1&theme=${theme}`);
    await page.waitForSelector('#unread-divider');
    await settle(page);
    await page.screenshot({ path: `${SHOTS}conversation-${theme}.png` });
    // The test server allows the service's loopback origin for requests only, not for its pictures.
    const violations = await page.evaluate(() => window.__violations);
    assert.deepEqual(violations.filter((v) => !/^(img|media)-src http:\/\/127\.0\.0\.1:/.test(v)), []);
    await page.close();
  }
});
