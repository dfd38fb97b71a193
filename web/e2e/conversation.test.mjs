// The conversation view in Chromium against the local service: "Jump to
// latest" and its failure, and the in-chat search from Ctrl+F.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import {
  BIG,
  conversationSuite,
  rowIds,
  SCROLLER,
  scrollState,
  settle,
  WAIT_MS,
} from './conversation-page.mjs';

const t = conversationSuite();

it('"Jump to latest": a failure leaves the view as it was; then the reset lands at the newest message', async () => {
  const all = await t.allMessages(BIG);
  const target = all[1000];
  const page = await t.open(`group=${BIG}&message=${target.id}`);
  await page.locator(`#message-${target.id}`).waitFor();
  const jump = page.getByRole('button', { name: 'Jump to latest' });
  await jump.waitFor();
  const before = { state: await scrollState(page), rows: await rowIds(page) };

  await t.service.call('PUT', '_dev/faults', {
    body: { status: [{ path: `api/chat-groups/${BIG}/messages`, method: 'GET', status: 500, times: 1 }] },
  });
  await jump.click();
  await page.getByText('Injected failure (500).').waitFor({ timeout: WAIT_MS });
  await page.waitForFunction(() => !document.querySelector('.ml-jump')?.disabled);
  assert.deepEqual(await rowIds(page), before.rows);
  assert.ok(Math.abs((await scrollState(page)).top - before.state.top) <= 1);
  await t.service.call('DELETE', '_dev/faults');

  await jump.click();
  const newest = all[all.length - 1];
  await page.locator(`#message-${newest.id}`).waitFor({ timeout: WAIT_MS });
  await page.waitForFunction((sel) => {
    const el = document.querySelector(sel);
    return el.scrollHeight - el.scrollTop - el.clientHeight < 48;
  }, SCROLLER);
  assert.equal(await page.getByText('Scroll down for newer messages').count(), 0);
  await page.close();
});

it('Ctrl+F opens the in-chat search, not the page find; Enter walks to older matches and wraps', async () => {
  // Something unread, so the divider shows: the jump to latest before this rests at the
  // newest message, and on a slow run long enough to read the whole group.
  await t.post(t.otherToken, BIG, { type: 'text', content: 'Anyone up for a search?' });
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

it('a target that no longer exists opens at the newest messages with the notice', async () => {
  const all = await t.allMessages(BIG);
  const page = await t.open(`group=${BIG}&message=99999999`);
  await page.getByText("That message isn't available any more — it may have been deleted. Showing the latest instead.").waitFor();
  await page.locator(`#message-${all[all.length - 1].id}`).waitFor();
  await page.close();
});
