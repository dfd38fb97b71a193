// The settings pages of the built web UI in Debian's Chromium against the
// local community service: the system's dark scheme, the layout on both sides
// of 960 px, and the notification permission as the browser answers it. With
// every page shot in both themes under build/screenshots.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { SHOTS, startSignedIn } from './signed-in.mjs';

const SECTIONS = ['', '/notifications', '/blocked', '/display', '/emberline', '/help', '/about'];

// A browser whose notification permission starts at "default" and is refused when asked.
function refusingNotifications() {
  let permission = 'default';
  class FakeNotification {
    static get permission() {
      return permission;
    }
    static async requestPermission() {
      permission = 'denied';
      return permission;
    }
  }
  Object.defineProperty(window, 'Notification', { configurable: true, value: FakeNotification });
}

describe('settings against the local service', () => {
  let app;

  before(async () => {
    app = await startSignedIn({ width: 1200, height: 800 });
  });

  after(() => app?.close());

  /** A page signed in the way the session store keeps it, with the given stored preferences. */
  async function signedIn(path, options) {
    const page = await app.open(path, options);
    await page.getByRole('navigation', { name: 'Settings sections' }).waitFor();
    return page;
  }

  const theme = (page) => page.evaluate(() => document.documentElement.dataset.theme);

  it('a dark system scheme gives the dark theme until a theme of its own is chosen', async () => {
    const page = await signedIn('/settings/display', { colorScheme: 'dark' });
    assert.equal(await theme(page), 'dark');
    await page.getByText('Matches your system — currently dark.').waitFor();
    assert.equal(await page.getByRole('radio', { name: 'System' }).getAttribute('aria-checked'), 'true');
    // A browser has its own zoom: no text sizes.
    assert.equal(await page.getByRole('radio', { name: 'Largest' }).count(), 0);
    await page.getByText('to make everything larger.').waitFor();

    await page.getByRole('radio', { name: 'Light' }).click();
    assert.equal(await theme(page), 'light');
    assert.equal(await page.evaluate(() => localStorage.getItem('tv.theme')), 'light');
    await page.getByText('Stays the same whatever your system is set to.').waitFor();
    await page.getByRole('radio', { name: 'System' }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem('tv.theme')), null);
    assert.equal(await theme(page), 'dark');
    await page.close();
  });

  it('below 960 px the sections run across the top and the account buttons sit in the header', async () => {
    const page = await signedIn('/settings/notifications');
    const nav = page.getByRole('navigation', { name: 'Settings sections' });
    const header = page.locator('.settings-layout > header');
    const content = page.locator('.settings-content');

    const wide = await nav.boundingBox();
    const wideContent = await content.boundingBox();
    assert.equal(wide.width, 240);
    assert.ok(wideContent.x >= wide.x + wide.width, 'the content stands beside the sections');
    assert.equal(await header.getByRole('button', { name: 'Log out' }).count(), 0);
    await nav.getByRole('button', { name: 'Log out' }).waitFor();
    await nav.getByText(MEMBER_EMAIL).waitFor();
    await nav.getByText(/^Brindlemoor web v\d+\.\d+\.\d+$/).waitFor();
    assert.equal(await nav.getByRole('link', { name: 'Notifications' }).getAttribute('aria-current'), 'page');
    assert.equal(await nav.getByRole('link', { name: 'Profile' }).getAttribute('aria-current'), null);

    await page.setViewportSize({ width: 959, height: 800 });
    await header.getByRole('button', { name: 'Log out' }).waitFor();
    await header.getByRole('button', { name: 'Delete account' }).waitFor();
    const narrow = await nav.boundingBox();
    const narrowContent = await content.boundingBox();
    assert.ok(narrowContent.y >= narrow.y + narrow.height, 'the content stands under the strip');
    assert.equal(narrow.width, narrowContent.width, 'the strip spans the content');
    assert.equal(await nav.getByText(MEMBER_EMAIL).count(), 0);
    assert.equal(await nav.getByRole('button').count(), 0);
    assert.equal(await nav.getByRole('link').count(), SECTIONS.length);

    await page.setViewportSize({ width: 960, height: 800 });
    await nav.getByRole('button', { name: 'Log out' }).waitFor();
    assert.equal(await header.getByRole('button', { name: 'Log out' }).count(), 0);
    await page.close();
  });

  it('a browser at "default" offers "Allow notifications"; after "denied" the row turns red', async () => {
    const shown = await signedIn('/settings/notifications', { init: refusingNotifications });
    const colour = (locator) => locator.evaluate((node) => getComputedStyle(node).color);
    // The hint under a row is grey: the permission's status stands out from it once it is not granted.
    const grey = await colour(shown.getByText('Show an alert when a message arrives.'));
    const waiting = shown.getByRole('status').filter({ hasText: 'Not allowed yet — alerts won’t appear until you allow them.' });
    await waiting.waitFor();
    await shown.getByRole('button', { name: 'Allow notifications' }).click();
    const blocked = shown
      .getByRole('status')
      .filter({ hasText: 'Blocked — allow notifications for this site in your browser’s settings.' });
    await blocked.waitFor();
    assert.equal(await shown.getByRole('button', { name: 'Allow notifications' }).count(), 0);
    const red = await colour(blocked);
    assert.notEqual(red, grey);
    assert.equal(red, await shown.evaluate(() => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--color-red-600)';
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    }));
    await shown.close();
  });

  for (const scheme of ['light', 'dark']) {
    it(`every settings page in the ${scheme} theme, for the screenshots`, async () => {
      mkdirSync(SHOTS, { recursive: true });
      const page = await signedIn('/settings', { stored: { 'tv.theme': scheme } });
      for (const section of SECTIONS) {
        await page.goto(`${app.server.origin}/settings${section}`, { waitUntil: 'load' });
        await page.locator('.settings-content h2').first().waitFor({ timeout: WAIT_MS });
        await page.waitForFunction(() => !document.querySelector('.settings-content [aria-label="Loading"]'), null, {
          timeout: WAIT_MS,
        });
        if (section === '/help') await page.getByRole('button', { name: 'Is this answer safe?' }).click();
        assert.equal(await theme(page), scheme);
        await page.screenshot({ path: `${SHOTS}/settings${section.replace('/', '-') || '-profile'}-${scheme}.png` });
      }
      await page.setViewportSize({ width: 800, height: 800 });
      await page.screenshot({ path: `${SHOTS}/settings-narrow-${scheme}.png` });
      await page.close();
    });
  }
});
