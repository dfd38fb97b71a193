// What the conversation's browser tests share: the local service, the fixture
// page signed in as the member, and small steps on its scroller.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { until, WAIT_MS } from './browser.mjs';
import { FIXTURES } from './places.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { openSignedIn, startOnService } from './signed-in.mjs';

export const OTHER_EMAIL = 'bea@brindlemoor.test';
export const MEMBER_ID = 1;
export const BIG = 7;
export const SCROLLER = '.cv-scroller';
export const ROWS = `${SCROLLER} [id^="message-"]`;
export { WAIT_MS };

/** Starts the service, the page server and the browser around the tests of one file. */
export function conversationSuite({ viewport = { width: 900, height: 720 } } = {}) {
  const t = {};
  let running;
  before(async () => {
    running = await startOnService({ roots: [FIXTURES], viewport });
    ({ service: t.service, servers: [t.server], browser: t.browser } = running);
    t.memberToken = await t.service.tokenFor(MEMBER_EMAIL);
    t.otherToken = await t.service.tokenFor(OTHER_EMAIL);
  });
  after(() => running?.close());

  /** The fixture page for a query such as "group=7&message=12", once its first row shows. */
  t.open = async (query, { rows = true } = {}) => {
    const page = await openSignedIn(t.browser.context, t.server.origin, `/conversation.html?${query}`, t.memberToken);
    if (rows) await page.waitForSelector(ROWS, { timeout: WAIT_MS });
    return page;
  };

  t.post = async (token, groupId, body) => {
    const answer = await t.service.call('POST', `api/chat-groups/${groupId}/messages`, { token, body });
    assert.equal(answer.status, 201, JSON.stringify(answer.body));
    return answer.body.data;
  };

  /** Messages sent through the service and handed to the page as the live sync would. */
  t.arrive = async (page, token, texts, groupId = BIG) => {
    const records = [];
    for (const text of texts) records.push(await t.post(token, groupId, { type: 'text', content: text }));
    const results = await page.evaluate(([g, list]) => list.map((r) => window.fixture.arrive(g, r)), [groupId, records]);
    assert.ok(results.every((r) => r === 'added'), results.join());
    return records;
  };

  /** Every message of a group, oldest first. */
  t.allMessages = async (groupId) => {
    const all = [];
    let beforeId;
    for (let i = 0; i < 200; i++) {
      const q = `api/chat-groups/${groupId}/messages?limit=100&version=2${beforeId ? `&before_id=${beforeId}` : ''}`;
      const answer = await t.service.call('GET', q, { token: t.memberToken });
      all.unshift(...answer.body.data);
      if (!answer.body.meta?.has_more_before) break;
      beforeId = answer.body.data[0].id;
    }
    return all;
  };

  t.reads = async (groupId) => (await t.service.call('GET', `_dev/reads?group_id=${groupId}`)).body.data;
  return t;
}

export const rowCount = (page) => page.locator(ROWS).count();

export const rowIds = (page) =>
  page.evaluate((sel) => [...document.querySelectorAll(sel)].map((el) => Number(el.id.slice('message-'.length))), ROWS);

export const scrollState = (page) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return { top: el.scrollTop, height: el.clientHeight, distance: el.scrollHeight - el.scrollTop - el.clientHeight };
  }, SCROLLER);

/** Two animation frames: the render a scroll caused and its layout step are done. */
export const settle = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/**
 * Waits until the rendered rows stay the same over a few frames: a move of the
 * window adds its rows a batch per frame.
 */
export async function rowsSettled(page) {
  const look = () =>
    page.evaluate((sel) => {
      const rows = document.querySelectorAll(sel);
      return `${rows.length} ${rows[0]?.id} ${rows[rows.length - 1]?.id}`;
    }, ROWS);
  const deadline = Date.now() + WAIT_MS;
  let before = await look();
  for (let same = 0; same < 2; ) {
    if (Date.now() > deadline) throw new Error('the rendered rows never settled');
    await settle(page);
    const now = await look();
    same = now === before ? same + 1 : 0;
    before = now;
  }
}

/** Scrolls down until the newest message shows at the bottom. */
export async function toBottom(page) {
  for (let i = 0; i < 60; i++) {
    const at = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      el.scrollTop = el.scrollHeight;
      return el.scrollHeight - el.scrollTop - el.clientHeight < 2;
    }, SCROLLER);
    await settle(page);
    if (at && (await page.locator('text=Scroll down for newer messages').count()) === 0) return;
  }
  throw new Error('never reached the bottom');
}

/** Polls a condition of the test's own (the service's state), a frame at a time, within the wait. */
export function untilSettled(page, check, what) {
  return until(check, what, () => settle(page));
}
