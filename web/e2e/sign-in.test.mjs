// Signing in through the built web UI in Debian's Chromium against the local
// community service: the code read from the service's mailbox, the profile
// set up, the session kept for the next visit, and a wrong code refused.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { DIST, SHOTS } from './places.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { startOnService, storeSession } from './signed-in.mjs';

const NEWCOMER = 'robin.newcomer@brindlemoor.test';

describe('signing in against the local service', () => {
  let running;
  let service;
  let server;
  let browser;

  before(async () => {
    running = await startOnService({ roots: [DIST], viewport: { width: 1200, height: 780 } });
    ({ service, servers: [server], browser } = running);
  });

  after(() => running?.close());

  const at = (page, path) =>
    page.waitForURL((url) => url.pathname + url.search === path, { timeout: WAIT_MS });

  async function codeFor(email) {
    const mail = await service.call('GET', `_dev/mailbox?email=${encodeURIComponent(email)}`);
    assert.equal(mail.status, 200);
    return mail.body.data;
  }

  async function askForLink(page, email) {
    await page.getByLabel('Email address').fill(email);
    await page.getByRole('button', { name: 'Send magic link' }).click();
    await page.getByRole('heading', { name: 'Check your inbox' }).waitFor();
  }

  /** The page as it stands, in both themes, for a person to look at. */
  async function shoot(page, name) {
    mkdirSync(SHOTS, { recursive: true });
    for (const theme of ['light', 'dark']) {
      await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
      await page.screenshot({ path: `${SHOTS}/${name}-${theme}.png` });
    }
    await page.evaluate(() => delete document.documentElement.dataset.theme);
  }

  const stored = (page) => page.evaluate(() => [localStorage.getItem('tv.token'), localStorage.getItem('tv.email')]);

  it('a new member signs in with the mailed code, sets up the profile and lands at home; the next visit is signed in', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/home`);
    await at(page, '/login?redirect=%2Fhome');
    await shoot(page, 'login');
    await askForLink(page, NEWCOMER);
    await shoot(page, 'login-sent');

    const { code } = await codeFor(NEWCOMER);
    await page.getByLabel('Or paste the link or code here').fill(` ${code.toLowerCase()} `);
    await page.getByRole('button', { name: 'Sign in' }).click();
    // A new account has no profile yet: the frame sends it to set one up.
    await at(page, '/welcome');
    await page.getByRole('heading', { name: 'Set up your profile' }).waitFor();
    await shoot(page, 'welcome');
    const [token, email] = await stored(page);
    assert.ok(token);
    assert.equal(email, NEWCOMER);

    const next = page.getByRole('button', { name: 'Continue' });
    await page.getByLabel('Full name').fill('Robin Newcomer');
    await page.getByLabel(/^Job title/).fill('Office Manager');
    assert.equal(await next.isDisabled(), true);
    await page.getByRole('checkbox').check();
    await next.click();
    await at(page, '/home');
    await page.getByRole('navigation', { name: 'Primary' }).waitFor();

    const me = await service.call('GET', 'api/users', { token });
    assert.equal(me.body.data.user.name, 'Robin Newcomer');
    assert.equal(me.body.data.user.profile_complete, true);
    await page.close();

    const again = await browser.context.newPage();
    await again.goto(`${server.origin}/home`);
    await again.getByRole('navigation', { name: 'Primary' }).waitFor();
    assert.equal(new URL(again.url()).pathname, '/home');
    await again.getByRole('link', { name: 'Settings' }).waitFor();
    await again.close();
  });

  it('an address typed with a blank before or after it keeps "Send magic link" disabled', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/login`);
    // Signed out, whatever an earlier test left.
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    const field = page.getByLabel('Email address');
    const send = page.getByRole('button', { name: 'Send magic link' });
    for (const [typed, enabled] of [
      [' ann@example.com', false],
      ['ann@example.com ', false],
      ['ann@example.com', true],
    ]) {
      await field.fill('');
      await field.pressSequentially(typed);
      assert.equal(await send.isEnabled(), enabled, JSON.stringify(typed));
    }
    await page.close();
  });

  it('a wrong code is refused with the service\'s message and nothing is stored', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.origin}/login`);
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await askForLink(page, MEMBER_EMAIL);
    await page.getByLabel('Or paste the link or code here').fill('WRONG999');
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.getByText('This sign-in code is not valid. Check it or request a new link.').waitFor();
    assert.deepEqual(await stored(page), [null, null]);
    assert.equal(new URL(page.url()).pathname, '/login');
    await page.close();
  });

  it('the signed-in frame in both themes (screenshots kept under build/)', async () => {
    const page = await browser.context.newPage();
    const token = await service.tokenFor(MEMBER_EMAIL);
    await page.goto(`${server.origin}/login`);
    await storeSession(page, token);
    await page.goto(`${server.origin}/home`);
    await page.getByRole('navigation', { name: 'Primary' }).waitFor();
    // The member's groups have unread messages, and 12 notifications are unread.
    await page.getByRole('button', { name: 'Notifications' }).getByText('12', { exact: true }).waitFor();
    await page.locator('.frame-nav-item .ui-count-badge').waitFor();
    await shoot(page, 'frame');
    await page.evaluate(() => (document.documentElement.dataset.theme = 'dark'));
    await page.getByRole('button', { name: 'Notifications' }).click();
    await page.getByRole('dialog', { name: 'Notifications' }).waitFor();
    await page.screenshot({ path: `${SHOTS}/frame-popover-dark.png` });
    await page.close();
  });
});
