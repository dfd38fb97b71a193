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

// Puts the scroller 60 px from an edge; answers the first visible row, where it stands, and the first and last rows.
function nearEdge([sel, edge]) {
  const el = document.querySelector(sel);
  el.scrollTop = edge === 'top' ? 60 : el.scrollHeight - el.clientHeight - 60;
  const top = el.getBoundingClientRect().top;
  const rows = [...el.querySelectorAll('[id^="message-"]')];
  const row = rows.find((r) => r.getBoundingClientRect().bottom > top);
  return { id: row.id, top: row.getBoundingClientRect().top, first: rows[0].id, last: rows[rows.length - 1].id };
}

it('pages fetched at either edge move the window into them, keeping the first visible row within 1 px', async () => {
  // Up from the newest rows: each older page is fetched only when the top is reached.
  let page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  for (let step = 0; step < 4; step++) {
    const before = await page.evaluate(nearEdge, [SCROLLER, 'top']);
    await page.waitForFunction(
      ([sel, id]) => document.querySelector(`${sel} [id^="message-"]`)?.id !== id,
      [SCROLLER, before.first],
      { timeout: WAIT_MS },
    );
    await settle(page);
    const top = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().top, before.id);
    assert.ok(Math.abs(top - before.top) <= 1, `step ${step} up moved the row by ${top - before.top} px`);
  }
  await page.close();

  // Down from an old message: a newer page that lands below a full window is moved into
  // without another scroll.
  const all = await t.allMessages(BIG);
  page = await t.open(`group=${BIG}&message=${all[all.length - 900].id}`);
  for (let step = 0; step < 8; step++) {
    const before = await page.evaluate(nearEdge, [SCROLLER, 'bottom']);
    await page.waitForFunction(
      ([sel, id]) => [...document.querySelectorAll(`${sel} [id^="message-"]`)].at(-1)?.id !== id,
      [SCROLLER, before.last],
      { timeout: WAIT_MS },
    );
    await settle(page);
    const top = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().top, before.id);
    assert.ok(Math.abs(top - before.top) <= 1, `step ${step} down moved the row by ${top - before.top} px`);
    assert.ok((await rowCount(page)) <= 300);
  }
  await page.close();
});
