// A conversation's rendered window while messages arrive, at the bottom and
// while the member reads further up, in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, rowCount, rowIds, SCROLLER, scrollState, settle, toBottom, WAIT_MS } from './conversation-page.mjs';

const t = conversationSuite();

it('follows at the bottom, holds 300 rows there, counts arrivals two screens up without scrolling, and a late message keeps 300', async () => {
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

  // A message with an earlier time, arriving late, sorts in among the rows below the view:
  // the window keeps 300 rows, its top rows and the view where they are.
  const shown = await rowIds(page);
  const times = new Map((await t.allMessages(BIG)).map((m) => [m.id, Date.parse(m.created_at)]));
  const [a, b] = shown.slice(-20, -18).map((id) => times.get(id));
  const late = { ...newest[0], id: newest[2].id + 1000, content: 'Late from the past', created_at: new Date((a + b) / 2).toISOString() };
  assert.equal(await page.evaluate(([g, r]) => window.fixture.arrive(g, r), [BIG, late]), 'added');
  await page.locator(`#message-${late.id}`).waitFor({ timeout: WAIT_MS });
  await settle(page);
  assert.equal(await rowCount(page), 300, 'the late message did not make a 301st row');
  assert.equal((await rowIds(page))[0], shown[0]);
  assert.ok(Math.abs((await scrollState(page)).top - still.top) <= 1, 'the view did not move');

  // Scrolling down to it brings the window along.
  await toBottom(page);
  await page.locator(`#message-${newest[2].id}`).waitFor({ timeout: WAIT_MS });
  assert.ok((await rowCount(page)) <= 300);
  await page.close();
});

it('a picture that loads during the list\'s own smooth scroll to the bottom still ends with the view at the bottom', async () => {
  const page = await t.open(`group=${BIG}`);
  await page.waitForSelector('#unread-divider');
  await toBottom(page);
  // The picture's own address never answers; it loads when the test gives it its bytes,
  // at the first step of the smooth scroll that the arrivals start.
  await page.route('**/held-picture.png', () => {});
  const arrived = await page.evaluate(
    ([g, sel]) =>
      new Promise((done) => {
        const el = document.querySelector(sel);
        const canvas = Object.assign(document.createElement('canvas'), { width: 240, height: 180 });
        canvas.getContext('2d').fillRect(0, 0, 240, 180);
        const bytes = canvas.toDataURL('image/png');
        const base = 20_000_000;
        const record = (i, fields) => ({
          id: base + i,
          chat_group_id: g,
          user: { id: 2, name: 'Bea Okafor' },
          type: 'text',
          content: `Catching up ${i}`,
          created_at: new Date().toISOString(),
          ...fields,
        });
        // How far the smooth scroll still had to go when the picture took its size.
        let seenTop = el.scrollTop;
        let sized = false;
        el.addEventListener('scroll', () => {
          if (!sized) seenTop = Math.max(seenTop, el.scrollTop);
        });
        el.addEventListener('scroll', function first() {
          const img = document.querySelector(`#message-${base + 8} img`);
          if (!img) return;
          el.removeEventListener('scroll', first);
          const headedTo = el.scrollHeight - el.clientHeight;
          new ResizeObserver(([entry]) => {
            if (sized || entry.contentRect.height === 0) return;
            sized = true;
            done({ headedTo, seenTop, shortBy: headedTo - seenTop });
          }).observe(img);
          img.src = bytes;
        });
        for (let i = 0; i < 8; i++) window.fixture.arrive(g, record(i));
        window.fixture.arrive(g, record(8, { type: 'image', content: null, media_url: `${location.origin}/held-picture.png` }));
      }),
    [BIG, SCROLLER],
  );
  // The picture came while the smooth scroll was still on its way down.
  assert.ok(arrived.shortBy >= 48, JSON.stringify(arrived));
  await page.waitForFunction(
    (sel) => {
      const el = document.querySelector(sel);
      return el.scrollHeight - el.scrollTop - el.clientHeight < 2;
    },
    SCROLLER,
    { timeout: WAIT_MS },
  );
  await settle(page);
  assert.ok((await scrollState(page)).distance < 2, 'still at the bottom');
  assert.equal(await page.getByRole('button', { name: /^Jump to latest/ }).count(), 0);
  await page.close();
});
