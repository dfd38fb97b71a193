// The outbox in Debian's Chromium against the local service on a network: a
// message the service stored while its answer was on its way (the member chose
// "Quit anyway", the session ended, the connection dropped) is found at the
// service, shows once in the conversation's service, and is never offered
// again as not sent.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { until } from './browser.mjs';
import { FIXTURES } from './places.mjs';
import { MEMBER_EMAIL, NETWORK } from './service.mjs';
import { storedOutbox } from './outbox-store.mjs';
import { openSignedIn, startOnService } from './signed-in.mjs';

const GROUP = 5;
const MESSAGES = `api/chat-groups/${GROUP}/messages`;
// An answer composed after this is set takes this long: the test's time to quit or end the session while it travels.
const SLOW = { base_ms: 10_000, jitter: 0, seed: 1 };
const FAILED = ['Not sent', 'Network error'];

/** Records every failure text the page shows, from now on and after each reload. */
async function watchFailures(page) {
  const watch = (texts) => {
    window.__failures ??= [];
    const look = () => {
      const shown = document.documentElement?.textContent ?? '';
      for (const text of texts) if (shown.includes(text) && !window.__failures.includes(text)) window.__failures.push(text);
    };
    new MutationObserver(look).observe(document, { childList: true, subtree: true, characterData: true });
    look();
  };
  await page.addInitScript(watch, FAILED);
  await page.evaluate(watch, FAILED);
}

describe('a delivered send is never offered again', () => {
  let running;
  let service;
  let fixtures;
  let browser;
  let token;

  before(async () => {
    running = await startOnService({ roots: [FIXTURES], viewport: { width: 900, height: 720 }, network: NETWORK });
    ({ service, servers: [fixtures], browser } = running);
    token = await service.tokenFor(MEMBER_EMAIL);
  });

  after(async () => {
    await running?.close();
  });

  async function timesAtService(content) {
    const answer = await service.call('GET', `${MESSAGES}?limit=100&version=2`, { token });
    assert.equal(answer.status, 200);
    return answer.body.data.filter((message) => message.content === content).length;
  }

  async function faults(body) {
    const answer = await service.call('PUT', '_dev/faults', { body });
    assert.equal(answer.status, 200);
  }

  /** A conversation with the real outbox, signed in, failures watched; `content` sent with the faults `sending`. */
  async function sendFrom(content, sending) {
    const page = await openSignedIn(browser.context, fixtures.origin, `/outbox.html?group=${GROUP}`, token);
    page.on('dialog', (dialog) => dialog.accept());
    await page.locator('.composer').first().waitFor();
    // The conversation's own fetches answered, so only the send's answer is slowed.
    await page.waitForLoadState('networkidle');
    await watchFailures(page);
    const box = page.getByRole('textbox').first();
    await box.fill(content);
    await faults(sending);
    await box.press('Enter');
    return page;
  }

  /** The item has left the page's outbox and its store, the message is at the service once, and nothing failed on the way. */
  async function deliveredOnce(page, content) {
    await until(async () => (await timesAtService(content)) === 1, 'the message at the service');
    await page.locator('.outbox-row').first().waitFor({ state: 'detached' });
    await until(async () => (await storedOutbox(page)) === null, 'the stored outbox emptied');
    assert.deepEqual(await page.evaluate(() => window.__failures), []);
    assert.equal(await timesAtService(content), 1);
  }

  it('restored after "Quit anyway" while the answer travelled', async () => {
    const content = `On its way at the quit ${Date.now()}`;
    const page = await sendFrom(content, { network: SLOW });
    await page.locator('.outbox-row').getByText('Sending…').waitFor();
    await page.evaluate(() => {
      window.quit = window.fixture.confirm('quit');
    });
    await page.getByRole('dialog').getByRole('button', { name: 'Quit anyway' }).click();
    assert.equal(await page.evaluate(() => window.quit), true);
    // Still on its way, and stored as such for the next start.
    assert.notEqual(await storedOutbox(page), null);
    // The program ends before the answer comes; the next start restores the list.
    await page.reload({ waitUntil: 'load' });
    await faults({ network: NETWORK });
    await deliveredOnce(page, content);
    await page.close();
  });

  it('after the session ended while the answer travelled, and the same member signed in again', async () => {
    const content = `Sent as the session ran out ${Date.now()}`;
    const page = await sendFrom(content, { network: SLOW });
    await page.locator('.outbox-row').getByText('Sending…').waitFor();
    // As the service's 401 for another request ends it, while the item is still on its way.
    const wasSending = await page.evaluate(() => {
      const sending = document.querySelector('.outbox-row') !== null;
      window.fixture.signIn(null, null);
      return sending;
    });
    assert.equal(wasSending, true);
    await page.getByTestId('signed-out').waitFor();
    await faults({ network: NETWORK });
    await page.evaluate(([t, e]) => window.fixture.signIn(t, e), [token, MEMBER_EMAIL]);
    await deliveredOnce(page, content);
    await page.close();
  });

  it('after the connection dropped once the service had stored it', async () => {
    const content = `Stored, answer lost ${Date.now()}`;
    const page = await sendFrom(content, { network: NETWORK, drop_answer: [{ path: MESSAGES, method: 'POST', times: 1 }] });
    await deliveredOnce(page, content);
    await page.close();
  });
});
