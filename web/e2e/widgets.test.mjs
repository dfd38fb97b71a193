// The shared widgets in Debian's Chromium, on the gallery page: the modal
// dialog, menu placement and focus, the lightbox's keys and the profile card.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { FIXTURES, SHOTS } from './places.mjs';

describe('the shared widgets', () => {
  const suite = pageSuite({ root: FIXTURES });

  async function gallery(viewport = { width: 800, height: 600 }) {
    const page = await suite.browser.context.newPage();
    await page.setViewportSize(viewport);
    // Measured boxes must not catch the pop animation's scale.
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.goto(`${suite.server.origin}/gallery.html`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1', null, { timeout: WAIT_MS });
    return page;
  }

  const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent ?? null);
  const box = (locator) => locator.evaluate((element) => element.getBoundingClientRect().toJSON());

  it('a modal focuses its marked field, closes on Escape and on the backdrop, not on the panel', async () => {
    const page = await gallery();
    const dialog = page.getByRole('dialog', { name: 'Edit group' });
    const isOpen = () => page.locator('dialog.ui-modal').first().evaluate((element) => element.open);

    await page.getByRole('button', { name: 'Open modal' }).click();
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.value), 'Leeds dinners');
    await page.locator('#gallery-modal-text').click();
    assert.equal(await isOpen(), true);
    const panel = await box(dialog);
    await page.mouse.click(panel.x + panel.width / 2, Math.max(2, panel.y - 20));
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await isOpen(), false);

    await page.getByRole('button', { name: 'Open modal' }).click();
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await isOpen(), false);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });

  // A member selecting what they typed lets go past the panel's edge, or starts a
  // press on the dimmed backdrop and ends it in the panel: neither is a backdrop click.
  it('a modal stays open, with what was typed, when a press inside ends outside or one outside ends inside', async () => {
    const page = await gallery();
    await page.getByRole('button', { name: 'Report a post' }).click();
    const dialog = page.getByRole('dialog', { name: 'Report post' });
    const details = dialog.getByRole('textbox', { name: 'Details' });
    await details.fill('Selling fake tickets to the summer ball');
    const panel = await box(dialog);
    const field = await box(details);
    const outside = { x: panel.x + panel.width / 2, y: Math.max(2, panel.y - 20) };
    const drag = async (from, to) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      await page.mouse.up();
    };
    await drag({ x: field.x + field.width - 10, y: field.y + 10 }, outside);
    await drag(outside, { x: field.x + 10, y: field.y + 10 });
    assert.equal(await dialog.isVisible(), true);
    assert.equal(await details.inputValue(), 'Selling fake tickets to the summer ball');
    // A press and a release on the backdrop still closes it.
    await page.mouse.click(outside.x, outside.y);
    await dialog.waitFor({ state: 'hidden' });
    await page.close();
  });

  it('a toast raised over a modal shows above it and takes its own clicks; the modal stays open', async () => {
    const page = await gallery();
    mkdirSync(SHOTS, { recursive: true });
    // One toast before the modal opens, one raised while it is open.
    await page.evaluate(() => window.__toast.info('Saved to your device'));
    await page.getByRole('button', { name: 'Report a post' }).click();
    const dialog = page.getByRole('dialog', { name: 'Report post' });
    const details = dialog.getByRole('textbox', { name: 'Details' });
    await details.fill('Selling fake tickets');
    await page.evaluate(() =>
      window.__toast.info('A post holds 10 photos.', { action: { label: 'Undo', onClick: () => (window.__undone = (window.__undone ?? 0) + 1) } }),
    );
    const earlier = page.getByRole('status').filter({ hasText: 'Saved to your device' });
    const raised = page.getByRole('status').filter({ hasText: 'A post holds 10 photos.' });
    // What a pointer at each toast's middle would hit: the toast, not the backdrop.
    const onTop = (locator) =>
      locator.evaluate((toast) => {
        const r = toast.getBoundingClientRect();
        return toast.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
      });
    assert.deepEqual([await onTop(earlier), await onTop(raised)], [true, true]);
    for (const theme of ['light', 'dark']) {
      await page.evaluate((value) => (document.documentElement.dataset.theme = value), theme);
      await page.screenshot({ path: `${SHOTS}/toast-over-modal-${theme}.png` });
    }
    await page.evaluate(() => (document.documentElement.dataset.theme = 'light'));
    await raised.getByRole('button', { name: 'Undo' }).click();
    await raised.waitFor({ state: 'detached' });
    await earlier.click();
    await earlier.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__undone), 1);
    assert.equal(await dialog.isVisible(), true);
    assert.equal(await details.inputValue(), 'Selling fake tickets');
    // Once the modal has gone, a toast shows over the page as before.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    await page.evaluate(() => window.__toast.success('Saved'));
    assert.equal(await onTop(page.getByRole('status').filter({ hasText: 'Saved' })), true);
    await page.close();
  });

  it('a menu stays 8 px inside the window', async () => {
    const page = await gallery({ width: 800, height: 600 });
    const area = page.locator('#gallery-menu-area');
    const menu = page.getByRole('menu');
    // Across the whole window, so that it can be right-clicked next to either edge.
    await area.evaluate((element) => {
      Object.assign(element.style, { position: 'fixed', left: '0', right: '0', top: '200px', width: 'auto', zIndex: '5' });
    });
    const spot = await box(area);
    const y = Math.round(spot.y + spot.height / 2);

    // Opened 20 px from the right edge: shifted left until its right edge is 8 px inside.
    await page.mouse.click(780, y, { button: 'right' });
    let placed = await box(menu);
    assert.equal(placed.right, 792);
    assert.equal(placed.top, Math.min(y, 600 - 8 - placed.height));
    assert.ok(placed.width >= 176);
    await page.keyboard.press('Escape');

    // A window smaller than the menu: its corner at 8, 8. An open menu closes when the window
    // is resized, and the page hears of the new size at its next frame, which can come after
    // the next right-click: the click waits for it.
    await page.evaluate(() => {
      window.__resized = new Promise((resolve) => addEventListener('resize', resolve, { once: true }));
    });
    await page.setViewportSize({ width: 150, height: 120 });
    await page.evaluate(() => window.__resized);
    await area.evaluate((element) => Object.assign(element.style, { top: '10px', height: '100px' }));
    const small = await box(area);
    await page.mouse.click(small.x + small.width / 2, small.y + small.height / 2, { button: 'right' });
    placed = await box(menu);
    assert.deepEqual([placed.left, placed.top], [8, 8]);
    await page.close();
  });

  it('a menu opened from a button whose right edge is at x = 100 starts at x = 8, 4 px below it', async () => {
    const page = await gallery();
    await page.locator('#gallery-more').evaluate((element) => {
      Object.assign(element.style, { position: 'fixed', left: '68px', top: '200px', zIndex: '5' });
    });
    const button = page.getByRole('button', { name: 'Message actions' });
    const edge = await box(button);
    assert.equal(edge.right, 100);
    await button.click();
    const placed = await box(page.getByRole('menu'));
    assert.deepEqual([placed.left, placed.top], [8, edge.bottom + 4]);
    await page.close();
  });

  it('Escape gives the focus back to the opener; a click outside closes without moving it there', async () => {
    const page = await gallery();
    const button = page.getByRole('button', { name: 'Message actions' });
    const menu = page.getByRole('menu');
    await button.focus();
    await page.keyboard.press('Enter');
    await menu.waitFor();
    assert.equal(await focusedText(page), 'Reply');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown'); // "Edit" is disabled and skipped
    assert.equal(await focusedText(page), 'All messages');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Message actions');

    await button.click();
    await menu.waitFor();
    await page.getByRole('heading', { name: 'Menus' }).click();
    await menu.waitFor({ state: 'hidden' });
    assert.notEqual(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Message actions');

    // Choosing by keyboard runs the item.
    await button.click();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await menu.waitFor({ state: 'hidden' });
    assert.equal(await page.locator('#gallery-menu-chosen').textContent(), 'Copy text');
    await page.close();
  });

  it('the lightbox stops at its ends, traps the focus, copies only pictures and gives the focus back', async () => {
    const page = await gallery();
    await page.evaluate(() => {
      window.clipboardWrites = 0;
      navigator.clipboard.write = async () => {
        window.clipboardWrites += 1;
      };
    });
    const opener = page.getByRole('button', { name: 'Open lightbox' });
    await opener.click();
    const viewer = (n) => page.getByRole('dialog', { name: `Media ${n} of 3` });
    await viewer(1).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Close');
    assert.equal(await page.getByRole('button', { name: 'Previous' }).isDisabled(), true);
    await page.keyboard.press('ArrowLeft');
    await viewer(1).waitFor();

    for (let i = 0; i < 6; i += 1) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('.ui-lightbox')), true);

    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await viewer(3).waitFor();
    await page.keyboard.press('ArrowRight');
    await viewer(3).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Next' }).isDisabled(), true);
    assert.equal(await page.locator('.ui-lightbox-counter').textContent(), '3 / 3');
    assert.equal(await page.getByRole('button', { name: 'Copy', exact: true }).count(), 0);

    // Third item is a video: Ctrl+C does nothing.
    await page.keyboard.press('Control+c');
    await page.keyboard.press('ArrowLeft');
    await viewer(2).waitFor();
    // With text selected in the page, the key copies the text, not the picture.
    await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('.ui-empty-body'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await page.keyboard.press('Control+c');
    assert.equal(await page.evaluate(() => window.clipboardWrites), 0);
    await page.evaluate(() => getSelection().removeAllRanges());
    await page.keyboard.press('Control+C');
    await page.waitForFunction(() => window.clipboardWrites === 1, null, { timeout: WAIT_MS });

    await page.keyboard.press('Escape');
    await viewer(2).waitFor({ state: 'hidden' });
    assert.equal(await focusedText(page), 'Open lightbox');
    await page.close();
  });

  it('the profile card opens above an opener near the bottom, 8 px from the left edge, and Escape returns the focus', async () => {
    const page = await gallery({ width: 800, height: 600 });
    const opener = page.getByRole('button', { name: "View Bea Chen's profile" });
    const card = page.getByRole('dialog', { name: "Bea Chen's profile" });
    await page.locator('#gallery-card-opener').evaluate((element) => {
      Object.assign(element.style, { position: 'fixed', left: '5px', bottom: '10px', zIndex: '5' });
    });
    await opener.click();
    await card.waitFor();
    const from = await box(opener);
    let placed = await box(card);
    assert.equal(placed.width, 300);
    assert.equal(placed.left, 8);
    assert.equal(Math.round(placed.bottom), Math.round(from.top - 6));
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('role')), 'dialog');
    assert.match(await card.textContent(), /Head of Partnerships at Orrinfold.*Leeds/);

    await page.keyboard.press('Escape');
    await card.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), "View Bea Chen's profile");

    // Near the top it opens below; a press outside closes it.
    await page.locator('#gallery-card-opener').evaluate((element) => {
      Object.assign(element.style, { bottom: '', top: '40px', left: '700px' });
    });
    await opener.click();
    await card.waitFor();
    const high = await box(opener);
    placed = await box(card);
    assert.equal(Math.round(placed.top), Math.round(high.bottom + 6));
    assert.equal(placed.left, 800 - 300 - 8);
    await page.mouse.click(300, 500);
    await card.waitFor({ state: 'hidden' });
    await page.close();
  });

  it('the profile card wraps a job line and a bio that have no break inside its width', async () => {
    const page = await gallery();
    await page.getByRole('button', { name: 'Member with unbroken lines' }).click();
    const card = page.getByRole('dialog', { name: "Kit Hale's profile" });
    await card.waitFor();
    // How far each text of the card reaches past the card's content edge.
    const past = await card.evaluate((element) => {
      const edge = element.getBoundingClientRect().right - parseFloat(getComputedStyle(element).paddingRight);
      return [...element.querySelectorAll('p')].map((p) => {
        const range = document.createRange();
        range.selectNodeContents(p);
        return { text: p.textContent.slice(0, 20), past: Math.max(0, Math.round(range.getBoundingClientRect().right - edge)) };
      });
    });
    assert.equal(past.length, 3);
    assert.deepEqual(past.filter((line) => line.past > 0), []);
    for (const theme of ['light', 'dark']) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      await card.screenshot({ path: `${SHOTS}/profile-card-unbroken-${theme}.png` });
    }
    await page.close();
  });
});
