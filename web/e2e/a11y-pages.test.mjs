// An accessibility check of the main pages with axe-core in Chromium, against the
// local community service, in both themes. A serious or critical finding fails
// unless it is listed below with the reason it does not apply.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { PALETTE_FINDINGS, unexplainedFindings } from './axe.mjs';
import { startSignedIn } from './signed-in.mjs';

/** Findings that are understood, by rule and a part of the element they are about. */
const EXPLAINED = [
  ...PALETTE_FINDINGS,
  // An avatar's gold-700 initials on gold-200, 4.2:1, are the palette's too: a
  // picture of a name, hidden from assistive technology.
  { id: 'color-contrast', target: 'ui-avatar-initials', why: 'gold-700 on gold-200' },
  // The sidebar's links and bell keep the names their layout gives them ("Chat",
  // "Notifications"); the unread count they show is their description ("99+ unread").
  { id: 'label-content-name-mismatch', target: 'frame-nav-item', why: 'named by the layout, count as description' },
  { id: 'label-content-name-mismatch', target: 'data-bell', why: 'named by the layout, count as description' },
  // An event card is named by its title, date, place and where it opens; the type,
  // status and price it also shows are not part of that name.
  { id: 'label-content-name-mismatch', target: 'experience-card', why: 'the card’s name is its summary' },
  // Two findings of the chat UI, reported to it and left to it here: the chat list's
  // selected row (muted ink-400 on the gold-100 tint, 4.2–4.4:1) and the conversation
  // header's group button ("Welcome: group info" beside its member count).
  { id: 'color-contrast', target: 'group-row-', why: 'chat list, selected row' },
  { id: 'color-contrast', target: 'group-preview', why: 'chat list, selected row' },
  { id: 'label-content-name-mismatch', target: 'cv-group', why: 'conversation header' },
];

/** Each page with what shows once it has loaded. */
const PAGES = [
  ['/home', '.post-card img'],
  ['/post/1', '.comment'],
  ['/saved', '.post-card'],
  ['/chat', 'a.group-row-link'],
  ['/chat/1', '[id^="message-"]'],
  ['/notifications', '.nc-row'],
  ['/partners?id=1', '.partner-detail'],
  ['/settings', 'form input[type=text], form input:not([type])'],
  ['/settings/notifications', 'main h1, main h2'],
  ['/settings/blocked', 'main h1, main h2'],
  ['/settings/display', 'main h1, main h2'],
  ['/settings/emberline', 'main h1, main h2'],
  ['/settings/help', 'main h1, main h2'],
  ['/settings/about', 'main h1, main h2'],
];

describe('accessibility of the main pages against the local service', () => {
  let app;
  before(async () => {
    app = await startSignedIn({ width: 1280 });
  });
  after(() => app?.close());

  for (const theme of ['light', 'dark']) {
    for (const [path, ready] of PAGES) {
      it(`${path} in the ${theme} theme has no unexplained serious finding`, async () => {
        const page = await app.open(path, { theme });
        // Colours are checked as they settle, not halfway through an animation.
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.locator(ready).first().waitFor();
        await page.waitForFunction(() => document.fonts.status === 'loaded');
        assert.deepEqual(await unexplainedFindings(page, EXPLAINED), []);
        await page.close();
      });
    }
  }
});
