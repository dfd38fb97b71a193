// The built web UI in Debian's Chromium as the shell shows it, with the channel
// answered by the test server: which links leave the program, where the
// context menu shows, route addresses across reloads, and links of the
// program's scheme moving the router.
import assert from 'node:assert/strict';
import { afterEach, before, beforeEach, describe, it } from 'node:test';
import { until, WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { DEPLOYMENT, DIST } from './places.mjs';

// The page is built for the loopback deployment, whose policy admits the local
// service and its realtime server; the signed-in frame connects to both.
const LOOPBACK = DEPLOYMENT.loopback_origins;
const DEEP_LINK_EVENT = 'deep-link://new-url';

describe('the web UI inside the shell', () => {
  let page;
  let calls = [];
  let listeners = new Map();
  let startLink = null;
  let nextListener = 1;
  const suite = pageSuite({
    root: DIST,
    connect: LOOPBACK,
    onIpc: (command, args) => {
      calls.push({ command, args });
      if (command === 'plugin:event|listen') {
        listeners.set(nextListener, args.event);
        return nextListener++;
      }
      if (command === 'plugin:deep-link|get_current') return startLink;
      return null;
    },
  });

  before(async () => {
    await suite.browser.context.addInitScript((ipc) => {
      window.__BRINDLEMOOR_SHELL__ = Object.freeze({ os: 'linux', ipc });
    }, `${suite.server.origin}/ipc/`);
  });

  beforeEach(async () => {
    calls = [];
    listeners = new Map();
    startLink = null;
    page = await suite.browser.context.newPage();
    // Signed in on every load of this page.
    await page.addInitScript(() => {
      localStorage.setItem('tv.token', 'member-token');
      localStorage.setItem('tv.email', 'ann@example.com');
    });
  });

  afterEach(async () => {
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });

  async function booted() {
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1', null, { timeout: WAIT_MS });
  }

  async function open(path) {
    await page.goto(`${suite.server.origin}${path}`, { waitUntil: 'load' });
    await booted();
  }

  const address = () => {
    const url = new URL(page.url());
    return url.pathname + url.search;
  };

  async function landsOn(path) {
    await page.waitForURL((url) => url.pathname + url.search === path, { timeout: WAIT_MS });
  }

  const opened = () => calls.filter((call) => call.command === 'plugin:opener|open_url').map((call) => call.args.url);

  async function addLink(id, href) {
    await page.evaluate(
      ([id, href]) => {
        const link = document.createElement('a');
        link.id = id;
        link.href = href;
        link.textContent = id;
        link.style.display = 'block';
        document.body.append(link);
      },
      [id, href],
    );
  }

  async function handOver(links) {
    const id = await until(
      () => [...listeners].filter(([, event]) => event === DEEP_LINK_EVENT).map(([id]) => id).at(-1),
      'the page to listen for links',
    );
    await page.evaluate(
      ([event, id, payload]) => window.__BRINDLEMOOR_IPC__.dispatch(JSON.stringify({ event, id, payload })),
      [DEEP_LINK_EVENT, id, links],
    );
  }

  it("opens links of other origins outside, look-alikes of the page's own included, and stays", async () => {
    await open('/home');
    const links = {
      lookalike: `${suite.server.origin}@evil.test/x`,
      otherHost: suite.server.origin.replace('127.0.0.1', 'localhost') + '/',
      schemeRelative: '//evil.test/y',
      web: 'HTTPS://community.example/post/3',
    };
    for (const [id, href] of Object.entries(links)) {
      await addLink(id, href);
      await page.click(`#${id}`);
    }
    await until(() => opened().length === 4, 'four links opened outside');
    assert.deepEqual(opened(), [
      `${suite.server.origin}@evil.test/x`,
      suite.server.origin.replace('127.0.0.1', 'localhost') + '/',
      'http://evil.test/y',
      'https://community.example/post/3',
    ]);
    assert.equal(address(), '/home');
  });

  it("follows links of the page's own origin inside, where the route table takes them on", async () => {
    await open('/home');
    await addLink('own', `${suite.server.origin}/post?post_id=3&comment_id=4`);
    await page.click('#own');
    await landsOn('/post/3?comment=4');
    await booted();
    await addLink('relative', '/settings/display');
    await page.click('#relative');
    await landsOn('/settings/display');
    assert.deepEqual(opened(), []);
  });

  it('shows the context menu only in text fields and over selected text', async () => {
    await open('/home');
    await page.evaluate(() => {
      document.body.insertAdjacentHTML(
        'beforeend',
        '<p id="plain">Plain words</p><input id="field" value="typed"><div id="editable" contenteditable="true">notes</div>',
      );
      window.__menus = [];
      window.addEventListener('contextmenu', (event) => {
        window.__menus.push(event.defaultPrevented ? 'suppressed' : 'shown');
        event.preventDefault(); // no real menu is left open in the headless browser
      });
    });
    for (const target of ['#plain', '#field', '#editable']) await page.click(target, { button: 'right' });
    await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('plain'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await page.click('#plain', { button: 'right' });
    assert.deepEqual(await page.evaluate(() => window.__menus), ['suppressed', 'shown', 'shown', 'shown']);
  });

  it('serves a route address on reload and lands on that route', async () => {
    await open('/chat/42?message=7');
    assert.equal(address(), '/chat/42?message=7');
    await page.reload({ waitUntil: 'load' });
    await booted();
    assert.equal(address(), '/chat/42?message=7');
    assert.equal(await page.locator('.app-frame').count(), 1);

    await open('/chat?chat_id=5&message_id=0');
    await landsOn('/chat/5');
    await page.reload({ waitUntil: 'load' });
    await booted();
    assert.equal(address(), '/chat/5');
  });

  it("goes to the start link, then to each link a later start hands over", async () => {
    startLink = ['brindlemoor://settings/display/'];
    await open('/home');
    await landsOn('/settings/display');
    await handOver(['mailto:ann@example.com', 'brindlemoor://chat/42?message=7', 'brindlemoor://home']);
    await landsOn('/chat/42?message=7');
    await handOver(['not a link']);
    await handOver(['https://community.example/post?post_id=12&comment_id=5']);
    await landsOn('/post/12?comment=5');
  });

  it('asks before a sign-in link handed over while signed in changes the account', async () => {
    await open('/chat/5');
    const link = '/magic-link/consume?code=abc&email=bea%40example.com';
    await handOver([`brindlemoor:/${link}`]);
    await landsOn(link);
    const prompt = page.getByRole('dialog', { name: 'Switch accounts?' });
    await prompt.waitFor({ timeout: WAIT_MS });
    assert.match(await prompt.innerText(), /signed in as ann@example\.com/);
    await page.getByRole('button', { name: 'Cancel' }).click();
    await landsOn('/chat/5');
    assert.equal(await page.evaluate(() => localStorage.getItem('tv.token')), 'member-token');

    await handOver([`brindlemoor:/${link}`]);
    await page.getByRole('button', { name: 'Sign out and continue' }).click();
    await page.waitForFunction(() => localStorage.getItem('tv.token') === null, null, { timeout: WAIT_MS });
    await prompt.waitFor({ state: 'detached', timeout: WAIT_MS });
    assert.equal(address(), link);
  });
});

describe('the web UI in a browser', () => {
  const suite = pageSuite({ root: DIST, connect: LOOPBACK });

  it('leaves the context menu alone', async () => {
    const page = await suite.browser.context.newPage();
    await page.goto(`${suite.server.origin}/home`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1', null, { timeout: WAIT_MS });
    assert.equal(new URL(page.url()).pathname, '/login');
    const prevented = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, false);
    await page.close();
  });
});
