// The conversation view in Chromium against the local service: dropping
// pictures while replying, and the view in both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { it } from 'node:test';
import {
  BIG,
  conversationSuite,
  MEMBER_ID,
  settle,
  toBottom,
  untilSettled,
  } from './conversation-page.mjs';
import { SHOTS } from './places.mjs';

const t = conversationSuite();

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
  await untilSettled(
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
    await page.screenshot({ path: `${SHOTS}/conversation-${theme}.png` });
    // The test server allows the service's loopback origin for requests only, not for its pictures.
    const violations = await page.evaluate(() => window.__violations);
    assert.deepEqual(violations.filter((v) => !/^(img|media)-src http:\/\/127\.0\.0\.1:/.test(v)), []);
    await page.close();
  }
});
