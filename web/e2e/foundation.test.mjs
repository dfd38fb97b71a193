// The web UI's foundation in Debian's Chromium against the local community
// service: pictures scaled down before upload with progress, and the
// persisted query cache across reloads and accounts.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { WAIT_MS } from './browser.mjs';
import { BUILT_ROOT, FIXTURES } from './places.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { openSignedIn, startOnService } from './signed-in.mjs';

describe('the foundation against the local service', () => {
  let running;
  let service;
  let server;
  let browser;

  before(async () => {
    running = await startOnService({ roots: [FIXTURES] });
    ({ service, servers: [server], browser } = running);
  });

  after(() => running?.close());

  async function signedInPage(path, email = MEMBER_EMAIL) {
    return openSignedIn(browser.context, server.origin, path, await service.tokenFor(email), email);
  }

  it('a 4000 × 3000 JPEG is stored as 2868 × 2151, with progress up to 100 %; a GIF as it was', async () => {
    const page = await signedInPage('/upload.html');
    await page.waitForFunction(() => document.documentElement.dataset.ready === '1', null, { timeout: WAIT_MS });

    const jpeg = await page.evaluate(() => window.fixture.uploadDrawn('image/jpeg', 4000, 3000));
    assert.match(jpeg.path, /^uploads\/1\/[0-9a-f-]{36}\.jpg$/);
    const storedJpeg = await page.evaluate((url) => window.fixture.stored(url), `${service.root}storage/${jpeg.path}`);
    assert.deepEqual([storedJpeg.type, storedJpeg.width, storedJpeg.height], ['image/jpeg', 2868, 2151]);
    assert.ok(jpeg.progress.length > 0, 'progress was reported');
    assert.equal(jpeg.progress.at(-1), 1);
    assert.ok(jpeg.progress.every((value, index) => value > 0 && value <= 1 && value >= (jpeg.progress[index - 1] ?? 0)));

    // GIF89a, 4000 × 3000 logical screen, one 1 × 1 frame: never decoded, sent byte for byte.
    const gif = [
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xa0, 0x0f, 0xb8, 0x0b, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x2c, 0, 0, 0, 0,
      1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b,
    ];
    const sentGif = await page.evaluate((bytes) => window.fixture.uploadBytes(bytes, 'wide.gif', 'image/gif'), gif);
    assert.match(sentGif.path, /\.gif$/);
    const response = await fetch(`${service.root}storage/${sentGif.path}`, { signal: AbortSignal.timeout(WAIT_MS) });
    assert.equal(response.headers.get('content-type'), 'image/gif');
    assert.deepEqual([...new Uint8Array(await response.arrayBuffer())], gif);
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });

  it('the persisted cache survives a reload and is dropped for another account', async () => {
    const page = await signedInPage('/cache.html');
    await page.waitForFunction(() => document.getElementById('me')?.textContent !== '', null, { timeout: WAIT_MS });
    // The writer waits out its 2 s throttle.
    await page.waitForFunction(() => localStorage.getItem('tv.cache') !== null, null, { timeout: WAIT_MS });
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('tv.cache')));
    assert.equal(stored.owner, MEMBER_EMAIL);
    assert.equal(stored.api, BUILT_ROOT.href);

    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.restored !== undefined, null, { timeout: WAIT_MS });
    assert.deepEqual(await page.evaluate(() => window.restored), { email: MEMBER_EMAIL, fresh: false });

    // Another member signs in on this computer: the first member's cache is not shown, and removed.
    const bea = 'bea@brindlemoor.test';
    const token = await service.tokenFor(bea);
    await page.evaluate(([t, e]) => {
      localStorage.setItem('tv.token', t);
      localStorage.setItem('tv.email', e);
    }, [token, bea]);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.restored !== undefined, null, { timeout: WAIT_MS });
    assert.deepEqual(await page.evaluate(() => window.restored), { email: null, fresh: false });
    const owner = await page.evaluate(() => JSON.parse(localStorage.getItem('tv.cache') ?? 'null')?.owner ?? null);
    assert.ok(owner === null || owner === bea, `no cache of ${MEMBER_EMAIL} is left (found ${owner})`);
    await page.waitForFunction((e) => document.getElementById('me')?.textContent === e, bea, { timeout: WAIT_MS });
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await page.close();
  });
});
