// A conversation's rendered window while the member scrolls and messages
// arrive, and "Jump to latest", in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, rowCount, rowIds, SCROLLER, scrollState, settle, toBottom, WAIT_MS } from './conversation-page.mjs';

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
  await t.arrive(page, t.memberToken, ['One of mine']);
  const newest = await t.arrive(page, t.otherToken, ['While reading up 1', 'While reading up 2', 'While reading up 3']);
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
