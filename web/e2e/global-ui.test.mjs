// What shows over every page, in Debian's Chromium against the local
// community service: Ctrl+F on Home and elsewhere, the connection banner when
// the network or the service goes, and the quick switcher to a partner and a group.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { SHOTS, startSignedIn } from './signed-in.mjs';

describe('the window keys and banners against the local service', () => {
  let app;
  let serviceStopped = false;

  before(async () => {
    app = await startSignedIn({ width: 1280 });
    mkdirSync(SHOTS, { recursive: true });
  });

  after(() => app?.close({ serviceStopped }));

  const signedIn = (path, options) => app.open(path, options);

  it('Ctrl+F on Home focuses the post search; on a settings page the find bar finds real matches', async () => {
    const page = await signedIn('/home');
    await page.locator('.post-card').first().waitFor();
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search posts');
    assert.equal(await page.getByRole('textbox', { name: 'Find in page' }).count(), 0);

    await page.goto(`${app.server.origin}/settings/help`, { waitUntil: 'load' });
    await page.getByRole('navigation', { name: 'Settings sections' }).waitFor();
    await page.keyboard.press('Control+f');
    const field = page.getByRole('textbox', { name: 'Find in page' });
    const selected = () => page.evaluate(() => String(window.getSelection()));
    const fieldState = () => page.evaluate(() => {
      const own = document.querySelector('.find-bar input');
      return { value: own.value, focused: document.activeElement === own };
    });
    await field.fill('Hel');
    await field.press('Enter');
    assert.match(await selected(), /^hel$/i);
    // What the member types after a search goes on with the text in the field.
    await page.keyboard.type('px');
    assert.deepEqual(await fieldState(), { value: 'Helpx', focused: true });
    await page.keyboard.press('Backspace');
    assert.deepEqual(await fieldState(), { value: 'Help', focused: true });
    await page.keyboard.press('Enter');
    assert.match(await selected(), /^help$/i);
    await page.keyboard.press('Backspace');
    assert.deepEqual(await fieldState(), { value: 'Hel', focused: true });
    await page.keyboard.type('p');
    await page.keyboard.press('Enter');
    assert.match(await selected(), /^help$/i);
    // The next match from the page, where the first one left the focus.
    const first = await page.evaluate(() => window.getSelection().getRangeAt(0).getBoundingClientRect().top);
    await page.keyboard.press('Enter');
    assert.match(await page.evaluate(() => String(window.getSelection())), /^help$/i);
    assert.notEqual(await page.evaluate(() => window.getSelection().getRangeAt(0).getBoundingClientRect().top), first);
    await field.fill('zzzz-nowhere');
    await field.press('Enter');
    await page.getByText('No matches').waitFor();
    await page.keyboard.press('Escape');
    await field.waitFor({ state: 'detached' });
    for (const theme of ['light', 'dark']) {
      const shot = await signedIn('/settings/help', { theme });
      await shot.getByRole('navigation', { name: 'Settings sections' }).waitFor();
      await shot.keyboard.press('Control+f');
      await shot.getByRole('textbox', { name: 'Find in page' }).fill('nothing here at all');
      await shot.keyboard.press('Enter');
      await shot.getByText('No matches').waitFor();
      await shot.screenshot({ path: `${SHOTS}/find-bar-${theme}.png` });
      await shot.close();
    }
    await page.close();
  });

  it('with the quick switcher, the shortcuts list or a confirmation open, Ctrl+F opens no find bar behind it', async () => {
    const page = await signedIn('/settings/help');
    await page.getByRole('navigation', { name: 'Settings sections' }).waitFor();
    const findBar = page.getByRole('textbox', { name: 'Find in page' });
    const opens = [
      { name: 'Jump to a conversation, partner or page', open: () => page.keyboard.press('Control+k') },
      { name: 'Keyboard shortcuts', open: () => page.keyboard.press('Control+/') },
      { name: 'Log out of Brindlemoor?', open: () => page.getByRole('button', { name: 'Log out' }).click() },
    ];
    for (const { name, open } of opens) {
      await open();
      const dialog = page.getByRole('dialog', { name });
      await dialog.waitFor();
      await page.keyboard.press('Control+f');
      assert.equal(await findBar.count(), 0, `a find bar behind "${name}"`);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
    }
    // In the switcher, what is typed after Ctrl+F still goes into its own field.
    await page.keyboard.press('Control+k');
    await page.keyboard.press('Control+f');
    await page.keyboard.type('dark');
    assert.equal(await page.getByRole('combobox', { name: 'Jump to' }).inputValue(), 'dark');
    await page.keyboard.press('Escape');
    // With the modal gone, the key opens the bar again (once it is gone: the key
    // pressed while the switcher still closes belongs to it, as above).
    await page.getByRole('dialog', { name: 'Jump to a conversation, partner or page' }).waitFor({ state: 'hidden' });
    await page.keyboard.press('Control+f');
    await findBar.waitFor();
    await page.close();
  });

  it('Ctrl+K jumps to a partner and to a group', async () => {
    const page = await signedIn('/home');
    await page.locator('.post-card').first().waitFor();
    await page.keyboard.press('Control+k');
    const input = page.getByRole('combobox', { name: 'Jump to' });
    await input.fill('acorn');
    await page.getByRole('option', { name: /Acorn Legal/ }).waitFor();
    await input.press('Enter');
    await page.waitForURL(/\/partners\?id=\d+$/);
    await page.getByRole('heading', { name: 'Acorn Legal', level: 2 }).waitFor();

    await page.keyboard.press('Control+k');
    await input.fill("lounge");
    await page.getByRole('option', { name: /Members' lounge/ }).waitFor();
    await page.screenshot({ path: `${SHOTS}/quick-switcher-light.png` });
    await input.press('Enter');
    await page.waitForURL(/\/chat\/7$/);
    await page.close();
  });

  it('going offline shows the banner after four seconds and it goes when the network is back; a stopped service is reported too', async () => {
    const page = await signedIn('/settings/help');
    await page.getByRole('navigation', { name: 'Settings sections' }).waitFor();
    await page.evaluate(() => window.__setOnline(false));
    const banner = page.getByRole('status').filter({ hasText: "You're offline" });
    await banner.waitFor();
    assert.match(await banner.textContent(), /Check your internet connection\./);
    await page.screenshot({ path: `${SHOTS}/offline-banner-light.png` });
    await page.evaluate(() => window.__setOnline(true));
    await banner.waitFor({ state: 'detached' });

    await app.service.stop();
    serviceStopped = true;
    await page
      .getByRole('status')
      .filter({ hasText: /Reconnecting…|Chat isn't connected/ })
      .waitFor({ timeout: 30_000 });
    await page.close();
  });
});
