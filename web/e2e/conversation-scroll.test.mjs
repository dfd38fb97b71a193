// A conversation's rendered window while the member scrolls up through its
// history, in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, rowCount, rowIds, SCROLLER, settle, WAIT_MS } from './conversation-page.mjs';

const t = conversationSuite();

it('shifting up with 400 rows above keeps the first visible row within 1 px, and the window at 300 rows', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  assert.ok((await page.evaluate(() => window.fixture.loadOlder(7, 10))) >= 11);
  await settle(page);
  const first = (await rowIds(page))[0];
  // Ten older pages of 50 lie above the window's first row.
  const all = await t.allMessages(BIG);
  assert.ok(all.findIndex((m) => m.id === first) - (all.length - 550) >= 400);

  const drifts = [];
  for (let shift = 0; shift < 4; shift++) {
    const before = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      el.scrollTop = 60;
      const top = el.getBoundingClientRect().top;
      const row = [...el.querySelectorAll('[id^="message-"]')].find((r) => r.getBoundingClientRect().bottom > top);
      return { id: row.id, top: row.getBoundingClientRect().top, firstRow: el.querySelector('[id^="message-"]').id };
    }, SCROLLER);
    await page.waitForFunction(
      ([sel, id]) => document.querySelector(`${sel} [id^="message-"]`)?.id !== id,
      [SCROLLER, before.firstRow],
      { timeout: WAIT_MS },
    );
    await settle(page);
    const after = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().top, before.id);
    drifts.push(Math.abs(after - before.top));
    assert.ok((await rowCount(page)) <= 300, 'at most 300 rows');
  }
  assert.ok(drifts.every((d) => d <= 1), `drift per shift: ${drifts.join(', ')}`);
  const ids = await rowIds(page);
  assert.equal(ids.length, 300, 'the window filled up to 300 rows and its end moved up with it');
  assert.ok(ids[0] < first, 'the start moved up');
  assert.ok(await page.getByText('Scroll down for newer messages').isVisible());
  await page.close();
});
