// An accessibility check of the widget gallery with axe-core in Chromium: at
// rest in both themes and with each overlay open. A serious or critical finding
// fails unless it is listed below with the reason it does not apply.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { PALETTE_FINDINGS, unexplainedFindings } from './axe.mjs';
import { WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { FIXTURES } from './places.mjs';

/** Findings that are understood, by rule and the element they are about. */
const EXPLAINED = [
  ...PALETTE_FINDINGS,
  // More of the design's fixed tokens: gold-700 initials on gold-200 4.4:1, and the
  // dark theme's ink-400 tab label on its track 4.3:1.
  { id: 'color-contrast', target: 'ui-avatar-initials', why: 'gold-700 on gold-200, hidden from assistive technology' },
  { id: 'color-contrast', target: 'ui-tab', why: 'unselected tab, ink-400 in the dark theme' },
  // An avatar that opens a profile card is named "View <name>'s profile"; its
  // initials are a picture of that name and are hidden from assistive technology.
  { id: 'label-content-name-mismatch', target: 'gallery-avatar-button', why: 'initials inside a named button' },
];

const STATES = {
  'at rest': async () => {},
  'in the dark theme': async (page) => page.getByRole('button', { name: 'Dark theme' }).click(),
  'with the modal open': async (page) => {
    await page.getByRole('button', { name: 'Open modal' }).click();
    await page.getByRole('dialog', { name: 'Edit group' }).waitFor();
  },
  'with the confirmation open': async (page) => {
    await page.getByRole('button', { name: 'Open confirmation' }).click();
    await page.getByRole('dialog', { name: 'Leave the group?' }).waitFor();
  },
  'with the report dialog open': async (page) => {
    await page.getByRole('button', { name: 'Report a post' }).click();
    await page.getByRole('button', { name: 'Spam' }).click();
  },
  'with a menu open': async (page) => {
    await page.getByRole('button', { name: 'Message actions' }).click();
    await page.getByRole('menu').waitFor();
  },
  'with the mention picker open': async (page) => {
    await page.getByRole('textbox', { name: 'Message' }).fill('@a');
    await page.getByRole('listbox', { name: 'People to mention' }).waitFor();
  },
  'with toasts showing': async (page) => {
    await page.getByRole('button', { name: 'Error toast' }).click();
    await page.getByRole('button', { name: 'Info toast with action' }).click();
    await page.getByRole('button', { name: 'Success toast' }).click();
  },
  'with the lightbox open': async (page) => {
    await page.getByRole('button', { name: 'Open lightbox' }).click();
    await page.getByRole('dialog', { name: 'Media 1 of 3' }).waitFor();
  },
  'with the profile card open': async (page) => {
    await page.getByRole('button', { name: "View Bea Chen's profile" }).click();
    await page.getByRole('dialog', { name: "Bea Chen's profile" }).waitFor();
  },
};

describe('accessibility of the widget gallery', () => {
  const suite = pageSuite({ root: FIXTURES });

  for (const [name, reach] of Object.entries(STATES)) {
    it(`has no unexplained serious finding ${name}`, async () => {
      const page = await suite.browser.context.newPage();
      await page.setViewportSize({ width: 1280, height: 900 });
      // Colours are checked as they settle, not halfway through the pop animation.
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await page.goto(`${suite.server.origin}/gallery.html`, { waitUntil: 'load' });
      await page.waitForFunction(() => document.documentElement.dataset.ready === '1', null, { timeout: WAIT_MS });
      await reach(page);
      assert.deepEqual(await unexplainedFindings(page, EXPLAINED), []);
      await page.close();
    });
  }
});
