// The conversation for keyboard and screen-reader use, in Chromium against the
// local service: where the focus goes when the reaction picker and the in-chat
// search close, and the typing line's live region staying in the page.
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { conversationSuite, SCROLLER, WAIT_MS } from './conversation-page.mjs';

const t = conversationSuite();
const GROUP = 1;

/** A description of the focused element: its role or tag and its accessible label. */
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    return `${el.tagName.toLowerCase()} ${el.getAttribute('aria-label') ?? ''}`.trim();
  });

const COMPOSER = 'textarea Message Welcome';
const TOGGLE = 'button Search this conversation';

async function openConversation() {
  const page = await t.open(`group=${GROUP}`);
  await page.getByRole('button', { name: 'Welcome: group info' }).waitFor();
  return page;
}

const PICKS = {
  'a click': (page) => page.getByRole('dialog', { name: 'React to message' }).getByRole('button', { name: /^(React|Remove) 👍$/ }).click(),
  'Enter on the first emoji': (page) => page.keyboard.press('Enter'),
};

for (const [how, pick] of Object.entries(PICKS)) {
  it(`picking a reaction by ${how} gives the focus back to the composer`, async () => {
    const page = await openConversation();
    const row = page.locator(`${SCROLLER} [id^="message-"]`).last();
    await row.hover();
    await row.getByRole('button', { name: 'React', exact: true }).click();
    await page.getByRole('dialog', { name: 'React to message' }).waitFor();
    // On its first emoji (which an earlier pick in this group may have made the member's own).
    assert.match(await focused(page), /^button (React|Remove) 👍$/);
    await pick(page);
    await page.getByRole('dialog', { name: 'React to message' }).waitFor({ state: 'detached' });
    assert.equal(await focused(page), COMPOSER);
    await page.close();
  });
}

const OPEN = {
  'the toggle': { open: (page) => page.getByRole('button', { name: 'Search this conversation' }).click(), back: TOGGLE },
  'Ctrl+F in the composer': {
    open: async (page) => {
      await page.getByRole('textbox', { name: 'Message Welcome' }).click();
      await page.keyboard.press('Control+f');
    },
    back: COMPOSER,
  },
  'Ctrl+F with nothing focused': {
    open: async (page) => {
      // A click in the list would land on a row, which takes the focus for its actions.
      await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
      assert.equal(await focused(page), 'body');
      await page.keyboard.press('Control+f');
    },
    back: COMPOSER,
  },
};
const CLOSE = {
  Escape: (page) => page.getByRole('searchbox', { name: 'Search messages' }).press('Escape'),
  '✕': (page) => page.getByRole('button', { name: 'Close search' }).click(),
};

for (const [opened, { open, back }] of Object.entries(OPEN)) {
  for (const [closed, close] of Object.entries(CLOSE)) {
    it(`the search opened by ${opened} and closed by ${closed} gives the focus back to ${back}`, async () => {
      const page = await openConversation();
      await open(page);
      const input = page.getByRole('searchbox', { name: 'Search messages' });
      await input.waitFor();
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Search messages');
      await input.fill('hello');
      await close(page);
      await input.waitFor({ state: 'detached' });
      assert.equal(await focused(page), back);
      await page.close();
    });
  }
}

for (const at of ['the newest messages', 'a message']) {
  it(`in a conversation opened at ${at}, saving an edit gives the focus to the composer`, async () => {
    const own = await t.post(t.memberToken, GROUP, { type: 'text', content: `To edit ${Date.now()}` });
    const page = await t.open(at === 'a message' ? `group=${GROUP}&message=${own.id}` : `group=${GROUP}`);
    await page.getByRole('button', { name: 'Welcome: group info' }).waitFor();
    await page.getByRole('textbox', { name: COMPOSER.slice('textarea '.length) }).click();
    await page.keyboard.press('ArrowUp');
    const edit = page.getByRole('textbox', { name: 'Edit message' });
    await edit.waitFor();
    await edit.fill(`${own.content} (edited)`);
    await edit.press('Enter');
    await edit.waitFor({ state: 'detached' });
    await page.waitForFunction((label) => document.activeElement?.getAttribute('aria-label') === label, COMPOSER.slice('textarea '.length), {
      timeout: WAIT_MS,
    });
    await page.keyboard.type('next');
    const composer = page.getByRole('textbox', { name: COMPOSER.slice('textarea '.length) });
    assert.equal(await composer.inputValue(), 'next');
    // No draft for the next test.
    await composer.fill('');
    await page.close();
  });
}

it('the typing line is one live region that stays in the page while only its text changes', async () => {
  const page = await openConversation();
  const line = page.locator('.cv-header [aria-live="polite"]');
  await line.waitFor({ state: 'attached' });
  const region = await line.elementHandle();
  assert.equal(await line.textContent(), '');
  await page.getByText('Say hello and meet the community.').waitFor();

  await page.evaluate((g) => window.fixture.typing(g, 2, 'Bea'), GROUP);
  await page.waitForFunction((el) => el.textContent === 'Bea is typing…', region);
  assert.equal(await page.getByText('Say hello and meet the community.').count(), 0);
  // The entry runs out by itself; the description comes back beside the emptied region.
  await page.waitForFunction((el) => el.textContent === '', region, { timeout: 10_000 });
  await page.getByText('Say hello and meet the community.').waitFor();
  assert.equal(await region.evaluate((el) => el.isConnected), true);
  await page.close();
});
