// A conversation opened at a message (a notification, a quote): the notice
// that the message is gone shows only for a message that really is gone, and
// its status line stays in the page so that a screen reader hears it arrive.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { BIG, conversationSuite, ROWS, SCROLLER, untilSettled, WAIT_MS } from './conversation-page.mjs';

const t = conversationSuite();
const MISSING = "That message isn't available any more — it may have been deleted. Showing the latest instead.";
const NOTICE = '.cv-root > [role="status"]';

/** Every state the notice's status line goes through, and whether it stayed one element. */
function logNotice(sel) {
  const seen = { nodes: [], texts: [] };
  window.__notice = seen;
  new MutationObserver(() => {
    const el = document.querySelector(sel);
    if (!el) return;
    if (!seen.nodes.includes(el)) seen.nodes.push(el);
    if (seen.texts.at(-1) !== el.textContent) seen.texts.push(el.textContent);
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

let logging = null;
/** The fixture page at `query`, its notice logged from before its first render. */
async function open(query) {
  logging ??= t.browser.context.addInitScript(logNotice, NOTICE);
  await logging;
  return t.open(query);
}

const noticeLog = (page) => page.evaluate(() => ({ nodes: window.__notice.nodes.length, texts: window.__notice.texts }));

/** Ways of leaving an older message for the newest ones, each replacing the cached pages. */
const LEAVE = {
  '"Jump to latest"': async (page) => {
    await page.getByRole('button', { name: 'Jump to latest' }).click();
    return null;
  },
  'a send away from the live edge': async (page) => {
    const text = `Back at the newest ${Date.now()}`;
    const composer = page.getByRole('textbox', { name: /^Message/ });
    await composer.click();
    await composer.fill(text);
    await composer.press('Enter');
    return text;
  },
};

for (const [how, leave] of Object.entries(LEAVE)) {
  it(`an existing target left by ${how} shows no notice`, async () => {
    const all = await t.allMessages(BIG);
    const target = all[1000];
    const page = await open(`group=${BIG}&message=${target.id}`);
    await page.locator(`#message-${target.id}`).waitFor();
    await page.getByText('Scroll down for newer messages').waitFor();

    const sent = await leave(page);
    await page.locator(`#message-${all[all.length - 1].id}`).waitFor({ timeout: WAIT_MS });
    if (sent) {
      await untilSettled(
        page,
        () => page.evaluate(([sel, text]) => [...document.querySelectorAll(sel)].some((el) => el.textContent.includes(text)), [ROWS, sent]),
        'the sent message in the list',
      );
    }
    await page.waitForFunction((sel) => {
      const el = document.querySelector(sel);
      return el.scrollHeight - el.scrollTop - el.clientHeight < 48;
    }, SCROLLER);
    assert.equal(await page.locator(`#message-${target.id}`).count(), 0, 'the target left the cache');
    assert.deepEqual(await noticeLog(page), { nodes: 1, texts: [''] });
    await page.close();
  });
}

it('a target that no longer exists fills the status line that was in the page, empty, from the start', async () => {
  const page = await open(`group=${BIG}&message=99999999`);
  await page.getByText(MISSING).waitFor();
  assert.deepEqual(await noticeLog(page), { nodes: 1, texts: ['', MISSING] });
  // Taking no room while empty, and a line of its own once filled.
  assert.ok((await page.locator(NOTICE).boundingBox()).height > 20);
  await page.close();
});
