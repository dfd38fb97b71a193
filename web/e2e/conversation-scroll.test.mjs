// A conversation's rendered window while the member scrolls up through its
// history, in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, rowCount, rowIds, rowsSettled, SCROLLER, WAIT_MS } from './conversation-page.mjs';
import { NETWORK } from './service.mjs';

const t = conversationSuite();

// Puts the scroller 60 px from an edge, waits for the window to move at that edge and its
// rows to settle, and answers how far the first visible row moved.
async function shiftAt(page, edge) {
  const before = await page.evaluate(
    ([sel, where]) => {
      const el = document.querySelector(sel);
      el.scrollTop = where === 'top' ? 60 : el.scrollHeight - el.clientHeight - 60;
      const top = el.getBoundingClientRect().top;
      const rows = [...el.querySelectorAll('[id^="message-"]')];
      const row = rows.find((r) => r.getBoundingClientRect().bottom > top);
      return { id: row.id, top: row.getBoundingClientRect().top, edgeRow: (where === 'top' ? rows[0] : rows.at(-1)).id };
    },
    [SCROLLER, edge],
  );
  await page.waitForFunction(
    ([sel, where, id]) => {
      const rows = document.querySelectorAll(`${sel} [id^="message-"]`);
      return (where === 'top' ? rows[0] : rows[rows.length - 1])?.id !== id;
    },
    [SCROLLER, edge, before.edgeRow],
    { timeout: WAIT_MS },
  );
  await rowsSettled(page);
  const after = await page.evaluate((id) => document.getElementById(id).getBoundingClientRect().top, before.id);
  return Math.abs(after - before.top);
}

it('shifting up with 400 rows above keeps the first visible row within 1 px, and the window at 300 rows', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  assert.ok((await page.evaluate(() => window.fixture.loadOlder(7, 10))) >= 11);
  await rowsSettled(page);
  const first = (await rowIds(page))[0];
  // Ten older pages of 50 lie above the window's first row.
  const all = await t.allMessages(BIG);
  assert.ok(all.findIndex((m) => m.id === first) - (all.length - 550) >= 400);

  const drifts = [];
  for (let shift = 0; shift < 4; shift++) {
    drifts.push(await shiftAt(page, 'top'));
    assert.ok((await rowCount(page)) <= 300, 'at most 300 rows');
  }
  assert.ok(drifts.every((d) => d <= 1), `drift per shift: ${drifts.join(', ')}`);
  const ids = await rowIds(page);
  assert.equal(ids.length, 300, 'the window filled up to 300 rows and its end moved up with it');
  assert.ok(ids[0] < first, 'the start moved up');
  assert.ok(await page.getByText('Scroll down for newer messages').isVisible());
  await page.close();
});

it('pages fetched at either edge move the window into them, keeping the first visible row within 1 px', async () => {
  // Up from the newest rows: each older page is fetched only when the top is reached.
  let page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  for (let step = 0; step < 4; step++) {
    const drift = await shiftAt(page, 'top');
    assert.ok(drift <= 1, `step ${step} up moved the row by ${drift} px`);
  }
  await page.close();

  // Down from an old message: a newer page that lands below a full window is moved into
  // without another scroll.
  const all = await t.allMessages(BIG);
  page = await t.open(`group=${BIG}&message=${all[all.length - 900].id}`);
  for (let step = 0; step < 8; step++) {
    const drift = await shiftAt(page, 'bottom');
    assert.ok(drift <= 1, `step ${step} down moved the row by ${drift} px`);
    assert.ok((await rowCount(page)) <= 300);
  }
  await page.close();
});

it('reading back past a message that reached the service late: each older page lands under it with the view kept, and the next is fetched', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  await rowsSettled(page);
  // Older than every loaded message but with the newest id: it sorts to the top of the
  // loaded list, and every older page sorts in after it instead of in front.
  const all = await t.allMessages(BIG);
  const when = (i) => Date.parse(all[i].created_at);
  const created_at = new Date((when(all.length - 400) + when(all.length - 401)) / 2).toISOString();
  const answer = await t.service.call('POST', '_dev/late-message', { body: { group_id: BIG, user_id: 2, content: 'Late from the past', created_at } });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  const late = answer.body.data;
  assert.equal(await page.evaluate(([g, r]) => window.fixture.arrive(g, r), [BIG, late]), 'added');
  // Each older page then takes a member's round trip, so the view is read while one is on its way.
  await t.service.setNetwork(NETWORK);

  const loadedCount = () => page.evaluate((g) => window.fixture.loaded(g).count, BIG);
  for (let step = 0; step < 3; step++) {
    // Up to the top rows until the late message is the first row (a move of the window first when it starts further down).
    for (let i = 0; i < 10 && (await rowIds(page))[0] !== late.id; i++) await shiftAt(page, 'top');
    assert.equal((await rowIds(page))[0], late.id, `step ${step}: the late message heads the rows`);
    const count = await loadedCount();
    const before = await page.evaluate(
      ([sel, lateId]) => {
        const el = document.querySelector(sel);
        el.scrollTop = 60;
        const top = el.getBoundingClientRect().top;
        const row = [...el.querySelectorAll('[id^="message-"]')].find((r) => r.getBoundingClientRect().bottom > top && r.id !== `message-${lateId}`);
        return { id: row.id, top: row.getBoundingClientRect().top };
      },
      [SCROLLER, late.id],
    );
    await page.waitForFunction(([g, n]) => window.fixture.loaded(g).count > n, [BIG, count], { timeout: WAIT_MS });
    await rowsSettled(page);
    const now = await page.evaluate(
      ([sel, id]) => ({ top: document.getElementById(id).getBoundingClientRect().top, scrollTop: document.querySelector(sel).scrollTop }),
      [SCROLLER, before.id],
    );
    assert.ok(Math.abs(now.top - before.top) <= 1, `step ${step}: the row read moved ${now.top - before.top} px as the older page came in`);
    assert.ok(now.scrollTop > 120, `step ${step}: the view moved with its rows away from the top (${now.scrollTop})`);
    assert.ok((await rowCount(page)) <= 300);
  }
  await t.service.setNetwork(null);
  await page.close();
});
