// The chat bubbles, composer and reaction picker in Debian's Chromium, on the
// chat UI gallery page: the text clamp (also across window resizes), the link
// preview layouts, the composer's growth, and an accessibility check of the
// page in both themes and with its overlays open.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it } from 'node:test';
import { AXE, AXE_OPTIONS } from './axe.mjs';
import { WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { FIXTURES, SHOTS } from './places.mjs';

/**
 * Findings that are understood, by rule and where the element sits. The own
 * bubbles are the design's white on gold-500 (3.1:1), the pair already
 * explained for the primary button in a11y.test.mjs; pending bubbles are the
 * same at 75 %. A changed palette, not a changed bubble, would raise them.
 */
const EXPLAINED = [
  { id: 'color-contrast', within: '.msg-bubble-mine, .outbox-bubble', why: 'white on gold-500 in own bubbles' },
  { id: 'color-contrast', within: '.ui-avatar-initials', why: 'gold-700 on gold-200, hidden from assistive technology' },
  // Initials are a picture of the name the button is labelled with ("View Ann Lee's profile").
  { id: 'label-content-name-mismatch', within: '.msg-avatar', why: 'initials inside a named button' },
  // A quote is named "Replying to <sender>: <snippet>. Show original"; it shows "You" for own messages.
  { id: 'label-content-name-mismatch', within: '.msg-quote', why: 'the quote names its sender and what it does' },
];

async function openGallery({ browser, server }, viewport = { width: 1280, height: 900 }) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  // Measured boxes and colours must not catch an animation halfway.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto(`${server.origin}/chat-bubbles.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1', null, { timeout: WAIT_MS });
  await page.evaluate(() => document.fonts.ready);
  return page;
}

const row = (page, id) => page.locator(`#message-${id}`);

describe('chat bubbles, composer and picker', () => {
  const suite = pageSuite({ root: FIXTURES });
  const gallery = (viewport) => openGallery(suite, viewport);
  const readMore = (page, id) => row(page, id).getByRole('button', { name: 'Read more' });
  const textBox = (page, id) =>
    row(page, id)
      .locator('.msg-text-body')
      .evaluate((box) => ({ scroll: box.scrollHeight, client: box.clientHeight, lineHeight: parseFloat(getComputedStyle(box).lineHeight) }));

  it('twenty lines stay whole, twenty-one are cut until "Read more", which stays open', async () => {
    const page = await gallery();
    const twenty = await textBox(page, 101);
    assert.ok(twenty.scroll - twenty.client <= 2, JSON.stringify(twenty));
    assert.equal(Math.round(twenty.client / twenty.lineHeight), 20);
    assert.equal(await readMore(page, 101).count(), 0);

    await readMore(page, 102).waitFor();
    const cut = await textBox(page, 102);
    assert.equal(Math.round(cut.client / cut.lineHeight), 20);
    assert.ok(cut.scroll > cut.client + 2);
    await readMore(page, 102).click();
    await readMore(page, 102).waitFor({ state: 'detached' });
    const open = await textBox(page, 102);
    assert.equal(open.scroll, open.client);
    assert.equal(Math.round(open.client / open.lineHeight), 21);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });

  it('each row paints on its own; its rings, chips, actions and focus rings stay inside it', async () => {
    const page = await gallery();
    // Every row's actions, built as the focus comes to it.
    await page.evaluate(() => document.querySelectorAll('.chat-gallery-pane .msg-row').forEach((r) => r.focus()));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const problems = await page.evaluate(() => {
      const found = [];
      const within = (outer, r, pad) =>
        r.left - pad >= outer.left - 0.5 &&
        r.right + pad <= outer.right + 0.5 &&
        r.top - pad >= outer.top - 0.5 &&
        r.bottom + pad <= outer.bottom + 0.5;
      for (const row of document.querySelectorAll('.chat-gallery-pane .msg-row[id^="message-"]')) {
        // A highlighted row's flash reaches further than rows leave room for: it paints with its neighbours for 4 s.
        const highlighted = row.classList.contains('msg-row-highlighted');
        if (!highlighted && !/paint|content|strict/.test(getComputedStyle(row).contain)) found.push(`${row.id} paints with its neighbours`);
        const box = row.getBoundingClientRect();
        const deleted = !!row.querySelector('.msg-deleted');
        if (!deleted && row.querySelectorAll('.msg-hover-action').length !== 3) found.push(`${row.id} has no actions`);
        // How far each part draws beyond its box: focus rings 4 px, chip shadows 4 px, the mention ring 2 px.
        const parts = [
          ...[...row.querySelectorAll('button, a')].map((e) => [e, 4, e.className || e.tagName]),
          ...[...row.querySelectorAll('.msg-bubble-mentioned')].map((e) => [e, 2, 'mention ring']),
        ];
        for (const [el, pad, what] of parts) if (!within(box, el.getBoundingClientRect(), pad)) found.push(`${row.id}: ${what}`);
      }
      return found;
    });
    assert.deepEqual(problems, []);
    await page.close();
  });

  it("a text's time sits at its foot, on the room its last line keeps for it, and adds no height", async () => {
    const page = await gallery();
    const problems = await page.evaluate(() => {
      const found = [];
      const texts = document.querySelectorAll('.chat-gallery-pane .msg-text:has(> .msg-meta-inside)');
      for (const text of texts) {
        const id = text.closest('.msg-row').id;
        const body = text.querySelector('.msg-text-body').getBoundingClientRect();
        const meta = text.querySelector('.msg-meta-inside').getBoundingClientRect();
        const own = text.getBoundingClientRect();
        // The room kept on the last line: the body's ::after, as wide as the time.
        const room = getComputedStyle(text.querySelector('.msg-text-body'), '::after').width;
        if (Math.abs(meta.right - body.right) > 0.5) found.push(`${id}: right ${meta.right} vs ${body.right}`);
        if (Math.abs(meta.bottom - (body.bottom + 4)) > 0.5) found.push(`${id}: foot ${meta.bottom} vs ${body.bottom + 4}`);
        if (Math.abs(own.height - (body.height + 14)) > 0.5) found.push(`${id}: height ${own.height} vs ${body.height + 14}`);
        if (Math.abs(parseFloat(room) - meta.width) > 0.5) found.push(`${id}: room ${room} for ${meta.width}`);
      }
      if (texts.length < 5) found.push(`only ${texts.length} texts`);
      return found;
    });
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('a long name is cut, with its ellipsis, only while it does not fit; long words break inside their bubble', async () => {
    const page = await gallery({ width: 1280, height: 900 });
    await row(page, 123).waitFor();
    const look = () =>
      page.evaluate(() => {
        const right = (element) => element.getBoundingClientRect().right;
        const names = [...document.querySelectorAll('.chat-gallery-pane .msg-sender-name-text')].map((name) => ({
          id: name.closest('.msg-row').id,
          clipped: getComputedStyle(name).overflow === 'hidden',
          whole: name.scrollWidth <= name.clientWidth,
          inside: right(name.closest('.msg-sender')) <= right(name.closest('.msg-column')) + 0.5,
        }));
        const words = [123, 124].map((id) => {
          const bubble = document.querySelector(`.chat-gallery-pane #message-${id} .msg-bubble`);
          const body = bubble.querySelector('.msg-text-body');
          const media = bubble.querySelector('.msg-media-frame');
          return {
            id,
            wraps: body.scrollWidth <= body.clientWidth,
            inside: right(bubble) <= right(bubble.closest('.msg-column')) + 0.5,
            // The media's frame keeps 3 px on each side.
            asWideAsMedia: media ? bubble.getBoundingClientRect().width - media.getBoundingClientRect().width <= 6.5 : null,
          };
        });
        return { names, words };
      });
    const namesAre = (names, long) =>
      names.map((name) => ({ ...name, clipped: name.id === 'message-123' && long, whole: !(name.id === 'message-123' && long), inside: true }));
    const words = [
      { id: 123, wraps: true, inside: true, asWideAsMedia: null },
      { id: 124, wraps: true, inside: true, asWideAsMedia: true },
    ];

    // Wide, every name shows whole and none is a clipping box; narrow, the long one is cut.
    let seen = await look();
    assert.ok(seen.names.length >= 3);
    assert.deepEqual(seen.names, namesAre(seen.names, false));
    assert.deepEqual(seen.words, words);
    await page.setViewportSize({ width: 420, height: 900 });
    await page.locator('#message-123 .msg-sender-name-cut').waitFor({ timeout: WAIT_MS });
    seen = await look();
    assert.deepEqual(seen.names, namesAre(seen.names, true));
    assert.deepEqual(seen.words, words);
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.locator('#message-123 .msg-sender-name-cut').waitFor({ state: 'detached', timeout: WAIT_MS });
    await page.close();
  });

  it('the actions come with the pointer and with the keyboard, in both themes', async () => {
    mkdirSync(SHOTS, { recursive: true });
    const page = await gallery();
    const shown = (id) =>
      row(page, id)
        .locator('.msg-hover-actions')
        .evaluate((el) => getComputedStyle(el).opacity)
        .catch(() => 'none');
    const themeButton = page.locator('.chat-gallery-header button');
    for (const theme of ['light', 'dark']) {
      if (theme === 'dark') await themeButton.click();
      // Tab from the button before the rows: the first row takes the focus and shows its actions.
      await themeButton.focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.id), 'message-100');
      await page.waitForFunction(() => getComputedStyle(document.querySelector('#message-100 .msg-hover-actions')).opacity === '1');
      await row(page, 100).screenshot({ path: `${SHOTS}/chat-bubbles-${theme}-row-focus.png` });
      // On through the row's own controls to its actions, which stay while they have the focus.
      for (let i = 0; i < 4 && (await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))) !== 'React'; i++) {
        await page.keyboard.press('Tab');
      }
      assert.equal(await page.evaluate(() => document.activeElement?.closest('.msg-row')?.id), 'message-100');
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'React');
      assert.equal(await shown(100), '1');
      await row(page, 105).hover();
      await page.waitForFunction(() => getComputedStyle(document.querySelector('#message-105 .msg-hover-actions')).opacity === '1');
      assert.equal(await shown(106), 'none', 'a row never pointed at has no actions');
      await page.locator('[data-testid="conversation"]').screenshot({ path: `${SHOTS}/chat-bubbles-${theme}.png` });
    }
    await page.close();
  });

  it('a clamp follows the window when it is resized', async () => {
    const page = await gallery({ width: 1280, height: 900 });
    await row(page, 103).waitFor();
    assert.equal(await readMore(page, 103).count(), 0);
    await page.setViewportSize({ width: 420, height: 900 });
    await readMore(page, 103).waitFor();
    await page.setViewportSize({ width: 1280, height: 900 });
    await readMore(page, 103).waitFor({ state: 'detached' });
    await page.close();
  });

  it('link previews: wide, thumbnail after load, a broken picture leaves the text, other schemes no card', async () => {
    const page = await gallery();
    const card = (id) => row(page, id).locator('.msg-preview');
    const picture = (id) => card(id).locator('img');
    const loaded = (id) => picture(id).evaluate((img) => img.complete && img.naturalWidth > 0);
    const boxOf = (locator) => locator.evaluate((element) => element.getBoundingClientRect().toJSON());

    for (const id of [110, 111, 118, 112]) await card(id).scrollIntoViewIfNeeded();

    // 800 x 400 and 400 x 300 are at least 1.3 times as wide as high: the picture on top at 16:9.
    for (const id of [110, 111]) {
      await page.waitForFunction((sel) => document.querySelector(sel)?.complete, `#message-${id} .msg-preview img`);
      assert.equal(await loaded(id), true);
      assert.equal(await picture(id).getAttribute('class'), 'msg-preview-image-wide');
      const image = await boxOf(picture(id));
      const whole = await boxOf(card(id));
      assert.ok(Math.abs(image.width - whole.width) < 1 && Math.abs(image.width / image.height - 16 / 9) < 0.02);
      assert.ok(whole.width <= 340);
    }

    // 400 x 320 is not: once it has loaded, a 56 px square beside the text.
    await page.waitForFunction(() => document.querySelector('#message-118 .msg-preview img')?.className === 'msg-preview-image-thumb');
    const thumb = await boxOf(picture(118));
    assert.deepEqual([thumb.width, thumb.height], [56, 56]);
    assert.match(await card(118).getAttribute('class'), /msg-preview-row/);

    // A picture that fails to load is dropped; the card keeps its text.
    await picture(112).waitFor({ state: 'detached' });
    assert.equal(await card(112).textContent(), 'Example TicketsWinter dinner tickets');
    assert.equal(await card(112).getAttribute('title'), 'https://example.org/tickets');

    // An address that is not http or https gets no card.
    assert.equal(await card(113).count(), 0);
    assert.equal(await row(page, 113).getByText('Should not show').count(), 0);
    await page.close();
  });

  it('the composer grows with its text to its limit, then scrolls', async () => {
    const page = await gallery();
    const heights = async (area) =>
      area.evaluate((element) => ({
        height: element.getBoundingClientRect().height,
        scroll: element.scrollHeight,
        overflow: getComputedStyle(element).overflowY,
      }));
    const cases = [
      { name: 'Message Leeds dinners', lines: [1, 2, 3, 4, 5, 12], expect: [44, 66, 88, 110, 126, 126] },
      { name: 'Write a comment', lines: [1, 2, 9, 10, 20], expect: [36, 56, 196, 200, 200] },
    ];
    for (const { name, lines, expect } of cases) {
      const area = page.getByRole('textbox', { name });
      const seen = [];
      for (const count of lines) {
        await area.fill(Array.from({ length: count }, (_, i) => `line ${i + 1}`).join('\n'));
        seen.push(Math.round((await heights(area)).height));
      }
      assert.deepEqual(seen, expect, name);
      const full = await heights(area);
      assert.equal(full.overflow, 'auto');
      assert.ok(full.scroll > full.height);
      await area.fill('');
      assert.equal(Math.round((await heights(area)).height), expect[0]);
      assert.equal((await heights(area)).overflow, 'hidden');
    }
    await page.close();
  });

  it('Enter sends once and clears; Shift+Enter makes a new line; a picked mention is encoded', async () => {
    const page = await gallery();
    const area = page.getByRole('textbox', { name: 'Message Leeds dinners' });
    await area.click();
    await area.pressSequentially('hi @an');
    await page.getByRole('option', { name: /^Ann\b/ }).waitFor();
    await page.keyboard.press('Enter');
    // The pick lands with the caret after its blank on the next frame.
    await page.waitForFunction(() => {
      const area = document.querySelector('textarea[aria-label="Message Leeds dinners"]');
      return area.value === 'hi @Ann ' && area.selectionStart === 8;
    });
    await page.keyboard.type('and ');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('bye');
    assert.equal(await area.inputValue(), 'hi @Ann and \nbye');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.getByTestId('sent').getByText('Sent: hi @[1:Ann] and \nbye').waitFor();
    assert.equal(await area.inputValue(), '');
    await page.close();
  });
});

describe('accessibility of the chat UI gallery', () => {
  const suite = pageSuite({ root: FIXTURES });

  // The click sets the theme at once, and reduced motion leaves no colour transition to wait for.
  const dark = (page) => page.getByRole('button', { name: 'Dark theme' }).click();
  const STATES = {
    'at rest': async () => {},
    'in the dark theme': dark,
    'with the reaction picker open': async (page) => {
      await page.getByRole('button', { name: 'Open reaction picker' }).click();
      await page.getByRole('dialog', { name: 'React to message' }).waitFor();
    },
    'with the full reaction grid in the dark theme': async (page) => {
      await dark(page);
      await page.getByRole('button', { name: 'Open full reaction picker' }).click();
      await page.getByRole('button', { name: 'React 😀' }).waitFor();
    },
    'with the group info open': async (page) => {
      await page.getByRole('button', { name: 'Open group info' }).click();
      await page.getByRole('dialog', { name: 'Group info' }).waitFor();
    },
    'with the message menu open in the dark theme': async (page) => {
      await dark(page);
      await row(page, 104).hover();
      await row(page, 104).getByRole('button', { name: 'Message actions' }).click();
      await page.getByRole('menu').waitFor();
    },
  };

  for (const [name, reach] of Object.entries(STATES)) {
    it(`has no unexplained serious finding ${name}`, async () => {
      const page = await openGallery(suite);
      await reach(page);
      await page.evaluate(AXE);
      const unexplained = await page.evaluate(async ([options, explained]) => {
        const result = await window.axe.run(document, options);
        return result.violations
          .filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => ({
            id: v.id,
            nodes: v.nodes
              .filter((node) => {
                const element = document.querySelector(node.target.join(' '));
                return !explained.some((e) => e.id === v.id && element?.closest(e.within));
              })
              .map((node) => `${node.target.join(' ')}: ${node.failureSummary}`),
          }))
          .filter((v) => v.nodes.length > 0);
      }, [AXE_OPTIONS, EXPLAINED]);
      assert.deepEqual(unexplained, []);
      await page.close();
    });
  }
});
