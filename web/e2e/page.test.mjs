// The built page in Debian's Chromium: theme, focus ring, reduced motion, the
// policy, the fonts, and the taskbar badge image drawn by the bridge.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { until, WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { DIST, FIXTURES } from './places.mjs';

describe('the built page', () => {
  const suite = pageSuite({ root: DIST });

  async function openPage() {
    const page = await suite.browser.context.newPage();
    await page.goto(`${suite.server.origin}/chat/5`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.booted === '1', null, { timeout: WAIT_MS });
    return page;
  }

  it('loads under the policy with no violation, and the four Inter weights load', async () => {
    const page = await openPage();
    const loaded = await page.evaluate(async () => {
      const weights = [400, 500, 600, 700];
      const faces = await Promise.all(weights.map((weight) => document.fonts.load(`${weight} 16px Inter`)));
      return faces.map((list) => list.length);
    });
    assert.deepEqual(loaded, [1, 1, 1, 1]);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });

  it('takes the dark palette under data-theme "dark" and the light one under "light"', async () => {
    const page = await openPage();
    // The stylesheet alone: the theme store's own colour-scheme on the root would mask it.
    await page.evaluate(() => document.documentElement.style.removeProperty('color-scheme'));
    const colours = () =>
      page.evaluate(async () => {
        // Read once the change has been styled and painted, past any colour transition.
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const body = getComputedStyle(document.body);
        return [body.backgroundColor, body.color, getComputedStyle(document.documentElement).colorScheme];
      });
    assert.deepEqual(await colours(), ['rgb(251, 248, 243)', 'rgb(28, 28, 28)', 'light']);
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    assert.deepEqual(await colours(), ['rgb(20, 19, 18)', 'rgb(236, 235, 232)', 'dark']);
    // (Without any data-theme the page paints no background: the window's shows through while it starts.)
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    assert.deepEqual(await colours(), ['rgb(251, 248, 243)', 'rgb(28, 28, 28)', 'light']);
    await page.close();
  });

  it('shows the focus ring for keyboard focus only', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      for (const label of ['first', 'second']) {
        const button = document.createElement('button');
        button.id = label;
        button.textContent = label;
        document.body.append(button);
      }
    });
    const outline = (id) =>
      page.$eval(`#${id}`, (element) => {
        const style = getComputedStyle(element);
        return [style.outlineStyle, style.outlineWidth, style.outlineColor, style.outlineOffset];
      });
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'first');
    assert.deepEqual(await outline('first'), ['solid', '2px', 'rgb(194, 165, 111)', '2px']);

    await page.click('#second');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'second');
    assert.equal((await outline('second'))[0], 'none');
    await page.close();
  });

  it('text is selectable only where it is meant to be', async () => {
    const page = await openPage();
    const selectable = await page.evaluate(() => {
      const kinds = ['button', 'header', 'div', 'p', 'li', 'h2', 'input', 'span.selectable'];
      return kinds.map((kind) => {
        const [tag, className] = kind.split('.');
        const element = document.createElement(tag);
        if (className) element.className = className;
        element.textContent = 'Text';
        document.body.append(element);
        return `${kind}:${getComputedStyle(element).userSelect}`;
      });
    });
    assert.deepEqual(selectable, [
      'button:none',
      'header:none',
      'div:none',
      'p:text',
      'li:text',
      'h2:text',
      'input:text',
      'span.selectable:text',
    ]);
    await page.close();
  });

  it('reduced motion stops the pop animation and transitions but keeps the spinner turning', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      for (const name of ['pop', 'rec', 'spin']) {
        const element = document.createElement('div');
        element.id = name;
        element.className = `animate-${name}`;
        document.body.append(element);
      }
    });
    const animation = (id) =>
      page.$eval(`#${id}`, (element) => {
        const style = getComputedStyle(element);
        return `${style.animationName} ${style.animationDuration} ${style.animationIterationCount}`;
      });
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    assert.equal(await animation('pop'), 'tv-pop 0.14s 1');
    assert.equal(await animation('rec'), 'tv-rec 1.2s infinite');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert.equal((await animation('pop')).split(' ')[0], 'none');
    assert.equal((await animation('rec')).split(' ')[0], 'none');
    assert.equal(await animation('spin'), 'spin 1s infinite');
    // Nor does a change of style wait for a frame: the value read just after it is the new one.
    const changed = await page.$eval('#pop', (element) => {
      element.style.marginTop = '0px';
      getComputedStyle(element).marginTop;
      element.style.marginTop = '40px';
      return getComputedStyle(element).marginTop;
    });
    assert.equal(changed, '40px');
    await page.close();
  });
});

describe('the taskbar badge', () => {
  const calls = [];
  const suite = pageSuite({
    root: FIXTURES,
    onIpc: (command, args) => {
      calls.push({ command, args });
      return null;
    },
  });

  before(async () => {
    // Inside the shell on Windows, with the channel pointed at this server.
    await suite.browser.context.addInitScript((ipc) => {
      Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'Win32' });
      window.__BRINDLEMOOR_SHELL__ = Object.freeze({ os: 'windows', ipc });
    }, `${suite.server.origin}/ipc/`);
  });

  it('is a 32 x 32 PNG: a red disc with the count in white', async () => {
    const page = await suite.browser.context.newPage();
    await page.goto(`${suite.server.origin}/?count=7`, { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.synced === '1', null, { timeout: WAIT_MS });
    const badge = await until(() => calls.find((call) => call.command === 'set_taskbar_badge'), 'the bridge to send set_taskbar_badge');
    const sync = calls.find((call) => call.command === 'sync_tray');
    assert.deepEqual(sync?.args, { count: 7, groups: [{ id: 1, name: 'General', unread: 7 }], paused: false });

    const png = Buffer.from(badge.args.png);
    assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [32, 32]);

    const pixels = await page.evaluate(async (bytes) => {
      const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const data = context.getImageData(0, 0, image.width, image.height).data;
      const at = (x, y) => Array.from(data.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 4));
      let white = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 240 && data[i + 1] > 240 && data[i + 2] > 240) white++;
      return { size: [image.width, image.height], edge: at(4, 16), corner: at(0, 0), white };
    }, badge.args.png);
    assert.deepEqual(pixels.size, [32, 32]);
    assert.deepEqual(pixels.edge, [0xc0, 0x39, 0x2b, 255]);
    assert.equal(pixels.corner[3], 0);
    assert.ok(pixels.white > 10, 'the count is drawn in white');
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });
});
