// A conversation's rendered window while messages arrive, at the bottom and
// while the member reads further up, in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, rowCount, rowIds, SCROLLER, scrollState, settle, toBottom, WAIT_MS } from './conversation-page.mjs';

const t = conversationSuite();

it('follows at the bottom, holds 300 rows there, and counts arrivals two screens up without scrolling', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  await toBottom(page);

  // At the bottom a message from someone else is followed.
  const [followed] = await t.arrive(page, t.otherToken, ['Following along at the bottom']);
  await page.waitForFunction(
    ([sel, id]) => {
      const el = document.querySelector(sel);
      return document.getElementById(`message-${id}`) && el.scrollHeight - el.scrollTop - el.clientHeight < 48;
    },
    [SCROLLER, followed.id],
    { timeout: WAIT_MS },
  );

  // Arrivals at the bottom grow the window to 300 rows; past that each drops the oldest row.
  const fill = 300 - (await rowCount(page));
  await t.arrive(page, t.otherToken, Array.from({ length: fill }, (_, i) => `Filling up ${i}`));
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 300, `${SCROLLER} [id^="message-"]`);
  await toBottom(page);
  const oldest = (await rowIds(page))[0];
  const capped = await t.arrive(page, t.otherToken, ['At the cap 1', 'At the cap 2']);
  await page.locator(`#message-${capped[1].id}`).waitFor();
  await page.waitForFunction((id) => !document.getElementById(`message-${id}`), oldest);
  assert.equal(await rowCount(page), 300, 'each arrival drops the oldest rendered row');

  // Two screens up: nothing scrolls, and only others' messages count.
  await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    el.scrollTop = el.scrollHeight - el.clientHeight * 3;
  }, SCROLLER);
  await settle(page);
  await settle(page);
  const still = await scrollState(page);
  // Mine lands in the same render as the others' and still does not count.
  const mine = await t.post(t.memberToken, BIG, { type: 'text', content: 'One of mine' });
  const newest = [];
  for (const text of ['While reading up 1', 'While reading up 2', 'While reading up 3'])
    newest.push(await t.post(t.otherToken, BIG, { type: 'text', content: text }));
  await page.evaluate(([g, list]) => list.forEach((r) => window.fixture.arrive(g, r)), [BIG, [mine, ...newest]]);
  const jump = page.getByRole('button', { name: 'Jump to latest, 3 new messages' });
  await jump.waitFor({ timeout: WAIT_MS });
  assert.equal((await jump.textContent()).trim(), '3');
  assert.ok(Math.abs((await scrollState(page)).top - still.top) <= 1, 'the view did not move');
  assert.equal(await rowCount(page), 300);
  assert.equal(await page.locator(`#message-${newest[2].id}`).count(), 0, 'the new message is not rendered');
  assert.ok(await page.getByText('Scroll down for newer messages').isVisible());

  // Scrolling down to it brings the window along.
  await toBottom(page);
  await page.locator(`#message-${newest[2].id}`).waitFor({ timeout: WAIT_MS });
  assert.ok((await rowCount(page)) <= 300);
  await page.close();
});
