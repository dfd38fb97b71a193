// The chat's caches in Debian's Chromium against the local service on a
// network (answers and realtime frames 100 ms ± 50 % on their way), with the
// live sync running: in each race a fetch's answer is composed and held on its
// way while a change happens, then lands, and the change must still show.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { until, WAIT_MS } from './browser.mjs';
import { FIXTURES } from './places.mjs';
import { MEMBER_EMAIL, NETWORK } from './service.mjs';
import { openSignedIn, startOnService } from './signed-in.mjs';

const GROUP = 7;
const BEA = 'bea@brindlemoor.test';

/** Stands in for the browser's notifications, granted, recording every one shown. */
function stubNotifications() {
  window.__alerts = [];
  window.Notification = class {
    static permission = 'granted';
    static requestPermission = async () => 'granted';
    constructor(title) {
      window.__alerts.push(title);
    }
  };
}

describe('a change while a fetch of its list is on its way survives the fetch, in the browser', () => {
  let running;
  let service;
  let server;
  let browser;
  let bea;
  let page;

  before(async () => {
    running = await startOnService({ roots: [FIXTURES], relay: true, network: NETWORK });
    ({ service, servers: [server], browser } = running);
    await browser.context.addInitScript(stubNotifications);
    bea = await service.tokenFor(BEA);
  });
  after(() => running?.close());

  async function freshPage() {
    await page?.close();
    await service.setNetwork(NETWORK);
    page = await openSignedIn(browser.context, server.origin, '/network-races.html', await service.tokenFor(MEMBER_EMAIL));
    await page.waitForFunction((id) => window.fixture?.subscribed(id) && window.fixture.group(id), GROUP, { timeout: WAIT_MS });
  }

  const fixture = (name, ...args) => page.evaluate(([n, a]) => window.fixture[n](...a), [name, args]);

  /** Holds the composed answers of GETs under `path` until `release`; resolves once `count` are held. */
  async function hold(path, begin, count = 1) {
    await service.call('PUT', '_dev/faults', { body: { network: NETWORK, hold_answers_path: path } });
    await begin();
    await until(async () => (await service.call('GET', '_dev/faults')).body.data.held_answers >= count, `an answer under ${path}`);
  }
  const release = async () => {
    await service.setNetwork(NETWORK);
    await page.waitForFunction(() => window.fixture.landed(), null, { timeout: WAIT_MS });
  };

  async function asBea(method, path, body) {
    const answer = await service.call(method, path, { token: bea, body });
    assert.ok(answer.status < 300, `${method} ${path}: ${answer.status} ${JSON.stringify(answer.body)}`);
    return answer.body?.data;
  }
  const post = (content) => asBea('POST', `api/chat-groups/${GROUP}/messages`, { type: 'text', content });
  const shown = (id) => page.waitForFunction(([g, m]) => window.fixture.message(g, m) !== null, [GROUP, id], { timeout: WAIT_MS });

  it('another member’s message while the first page loads', async () => {
    await freshPage();
    await hold(`api/chat-groups/${GROUP}/messages`, () => fixture('open', GROUP));
    const arrived = await post('while the first page loads');
    // The event is on its way too; the group list shows it once it has come.
    await page.waitForFunction(([g, id]) => window.fixture.group(g)?.latest_message?.id === id, [GROUP, arrived.id], { timeout: WAIT_MS });
    await release();
    await page.waitForFunction((g) => window.fixture.loaded(g), GROUP, { timeout: WAIT_MS });
    assert.equal((await fixture('message', GROUP, arrived.id))?.content, 'while the first page loads');
  });

  it('deletion, edit and reaction, and a message posted and deleted, during an older-page fetch', async () => {
    await freshPage();
    const [deleted, edited, reacted] = [await post('to delete'), await post('to edit'), await post('to react to')];
    await fixture('open', GROUP);
    await shown(reacted.id);
    await hold(`api/chat-groups/${GROUP}/messages`, () => fixture('olderPage', GROUP));
    const path = (id) => `api/chat-groups/${GROUP}/messages/${id}`;
    await asBea('DELETE', path(deleted.id));
    await asBea('PATCH', path(edited.id), { content: 'edited during the fetch' });
    await asBea('PUT', `${path(reacted.id)}/reaction`, { emoji: '👍' });
    const brief = await post('posted and deleted during the fetch');
    await asBea('DELETE', path(brief.id));
    await page.waitForFunction(([g, id]) => window.fixture.message(g, id)?.is_deleted, [GROUP, brief.id], { timeout: WAIT_MS });
    await release();
    const message = (id) => fixture('message', GROUP, id);
    assert.equal((await message(deleted.id)).is_deleted, true);
    assert.equal((await message(deleted.id)).content, null);
    assert.equal((await message(edited.id)).content, 'edited during the fetch');
    assert.deepEqual((await message(reacted.id)).reactions.map((r) => r.emoji), ['👍']);
    assert.equal((await message(brief.id)).content, null);
  });

  it('the member’s reply from an older stretch and another member’s message during "Jump to latest"', async () => {
    await freshPage();
    const newest = await post('newest before the reading');
    await fixture('open', GROUP, newest.id - 400);
    await page.waitForFunction((g) => window.fixture.loaded(g) && window.fixture.detached(g), GROUP, { timeout: WAIT_MS });
    await hold(`api/chat-groups/${GROUP}/messages`, () => fixture('jump', GROUP));
    const theirs = await post('while the member jumps');
    const reply = await fixture('reply', GROUP, 'my reply from an older stretch', newest.id - 400);
    await page.waitForFunction(([g, id]) => window.fixture.group(g)?.latest_message?.id === id, [GROUP, reply], { timeout: WAIT_MS });
    await release();
    assert.equal((await fixture('message', GROUP, theirs.id))?.content, 'while the member jumps');
    assert.equal((await fixture('message', GROUP, reply))?.content, 'my reply from an older stretch');
  });

  it('unread count and preview of a new message during a group-list refetch, and the level set during a poll', async () => {
    await freshPage();
    await fixture('setLevel', GROUP, 'all', 'all');
    const before = (await fixture('group', GROUP)).unread_count ?? 0;
    await hold('api/chat-groups', () => fixture('refetchGroups'));
    const arrived = await post('counted while the list travels');
    await page.waitForFunction(([g, id]) => window.fixture.group(g)?.latest_message?.id === id, [GROUP, arrived.id], { timeout: WAIT_MS });
    await fixture('setLevel', GROUP, 'none', 'all');
    await release();
    const group = await fixture('group', GROUP);
    assert.equal(group.unread_count, before + 1);
    assert.equal(group.latest_message.id, arrived.id);
    assert.equal(group.notification_level, 'none');
    // The message counted above came while the level was "All messages", and alerted.
    await page.evaluate(() => (window.__alerts = []));
    const quiet = await post('no alert after "Off"');
    await page.waitForFunction(([g, id]) => window.fixture.group(g)?.latest_message?.id === id, [GROUP, quiet.id], { timeout: WAIT_MS });
    assert.deepEqual(await page.evaluate(() => window.__alerts), []);
  });

  it('"Mark read" and "Delete" during a notification refetch', async () => {
    await freshPage();
    const [read, deleted] = await fixture('twoUnread');
    await hold('api/notifications', () => fixture('refetchNotifications'));
    await fixture('markRead', read);
    await fixture('removeNotification', deleted);
    await release();
    assert.notEqual((await fixture('notification', read))?.read_at ?? null, null);
    assert.equal(await fixture('notification', deleted), null);
  });
});
