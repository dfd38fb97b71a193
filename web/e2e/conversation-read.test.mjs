// The unread divider with the older pages it fetches, read receipts and the
// group read of a conversation, in Chromium against the local service.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { conversationSuite, MEMBER_ID, SCROLLER, settle, untilSettled } from './conversation-page.mjs';

const t = conversationSuite();
const MANY_UNREAD = 2;
const QUIET = 3;

it('180 unread with 50 loaded fetch older pages one by one, 6 at most; with a target none', async () => {
  const all = await t.allMessages(MANY_UNREAD);
  const unread = all.filter((m) => m.user.id !== MEMBER_ID && !m.is_read);
  assert.equal(unread.length, 180);

  const requests = [];
  t.browser.context.on('request', (r) => {
    if (r.url().includes(`/api/chat-groups/${MANY_UNREAD}/messages?`)) requests.push(new URL(r.url()).searchParams);
  });
  const page = await t.open(`group=${MANY_UNREAD}`);
  await page.waitForSelector('#unread-divider');
  await page.waitForLoadState('networkidle');
  assert.ok(requests.length >= 2 && requests.length <= 6, `${requests.length} pages`);
  assert.equal(requests.filter((q) => q.has('before_id')).length, requests.length - 1);
  // Enough from others arrived within six pages: the divider stands before the first unread one.
  const next = await page.evaluate(() => document.getElementById('unread-divider').nextElementSibling?.id ?? '');
  assert.equal(next, `message-${unread[0].id}`);
  await page.close();

  requests.length = 0;
  const target = all[200];
  const targeted = await t.open(`group=${MANY_UNREAD}&message=${target.id}`);
  await targeted.locator(`#message-${target.id}`).waitFor();
  await targeted.waitForLoadState('networkidle');
  assert.deepEqual(
    requests.map((q) => [...q.keys()].filter((k) => k.endsWith('_id'))),
    [['around_id']],
  );
  await targeted.close();
});

it('receipts: none while blurred, the visible rows on return, one request for a quick scroll; then the group read', async () => {
  // 40 fresh unread messages in a quiet group.
  for (let i = 0; i < 40; i++) await t.post(t.otherToken, QUIET, { type: 'text', content: `Unread number ${i}` });
  await t.service.call('DELETE', '_dev/reads');
  const receipts = async () => (await t.reads(QUIET)).filter((r) => r.message_ids !== null);

  const page = await t.open(`group=${QUIET}`);
  await page.waitForSelector('#unread-divider');
  await untilSettled(page, async () => (await receipts()).length === 1, 'the receipt of the rows on screen');

  // Blurred: scrolling past unread rows sends nothing, and the group is not read.
  await page.evaluate(() => {
    document.hasFocus = () => false;
    window.dispatchEvent(new Event('blur'));
  });
  await page.evaluate((sel) => (document.querySelector(sel).scrollTop += 250), SCROLLER);
  await settle(page);
  // Longer than one batch: a receipt would have gone by now.
  await page.waitForTimeout(900);
  assert.equal((await receipts()).length, 1, 'nothing sent while blurred');

  // Back in the window: the rows now visible go in one request.
  await page.evaluate(() => {
    delete document.hasFocus;
    window.dispatchEvent(new Event('focus'));
  });
  await untilSettled(page, async () => (await receipts()).length === 2, 'the receipt after returning');

  // A quick scroll through the rest in under 600 ms: one request with every row seen on the way.
  await page.evaluate(
    (sel) =>
      new Promise((done) => {
        const el = document.querySelector(sel);
        let step = 0;
        const tick = () => {
          el.scrollTop += el.clientHeight / 2;
          if (++step < 5) setTimeout(tick, 80);
          else done();
        };
        tick();
      }),
    SCROLLER,
  );
  await untilSettled(page, async () => (await receipts()).length >= 3, 'the receipt of the quick scroll');
  await untilSettled(page, async () => (await t.reads(QUIET)).some((r) => r.message_ids === null), 'the group read');
  const sent = await receipts();
  assert.equal(sent.length, 3, 'one request for the quick scroll');
  assert.ok(sent[2].message_ids.length > 1);
  const ids = sent.flatMap((r) => r.message_ids);
  assert.equal(new Set(ids).size, ids.length, 'each id once');
  const group = await t.service.call('GET', `api/chat-groups/${QUIET}?messages=0&version=2`, { token: t.memberToken });
  assert.equal(group.body.data.unread_count, 0);
  await page.close();
});
