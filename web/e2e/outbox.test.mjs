// The outbox in Debian's Chromium against the local service: a photo caught
// uploading by a reload comes back failed with a working preview and is sent
// only on Retry; a session the service ends keeps the stored outbox for the
// next sign-in, and "Log out" in the settings takes it off the computer.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { ArrayBufferTarget, Muxer } from 'mp4-muxer';
import { until, WAIT_MS } from './browser.mjs';
import { DIST, FIXTURES, SHOTS } from './places.mjs';
import { MEMBER_EMAIL } from './service.mjs';
import { seedOutbox, storedOutbox } from './outbox-store.mjs';
import { openSignedIn, startOnService, storeSession } from './signed-in.mjs';

const QUIET_GROUP = 5;
const NOT_SENT = 'Not sent — Brindlemoor closed or you were signed out before it went. Retry to send it.';

/** A noisy JPEG drawn in the page, large enough to take a while at a slowed upload speed. */
function drawnJpeg(page) {
  return page.evaluate(async () => {
    const canvas = new OffscreenCanvas(640, 480);
    const context = canvas.getContext('2d');
    const pixels = context.createImageData(640, 480);
    let seed = 7;
    for (let i = 0; i < pixels.data.length; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      pixels.data[i] = i % 4 === 3 ? 255 : seed >>> 24;
    }
    context.putImageData(pixels, 0, 0);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
}

/** An MP4 with one HEVC frame, as a phone that records in HEVC writes it. */
function hevcClip() {
  const muxer = new Muxer({ target: new ArrayBufferTarget(), video: { codec: 'hevc', width: 64, height: 48 }, fastStart: false });
  muxer.addVideoChunkRaw(new Uint8Array(100), 'key', 0, 33_333, {
    decoderConfig: { codec: 'hvc1.1.6.L93.B0', description: new Uint8Array(23) },
  });
  muxer.finalize();
  return Buffer.from(muxer.target.buffer);
}

describe('the outbox against the local service', () => {
  let running;
  let service;
  let fixtures;
  let app;
  let browser;
  let token;

  before(async () => {
    running = await startOnService({ roots: [FIXTURES, DIST], viewport: { width: 900, height: 720 } });
    ({ service, servers: [fixtures, app], browser } = running);
    token = await service.tokenFor(MEMBER_EMAIL);
  });

  after(async () => {
    await service?.call('DELETE', '_dev/faults');
    await running?.close();
  });

  async function messagesOf(groupId) {
    const answer = await service.call('GET', `api/chat-groups/${groupId}/messages?limit=100&version=2`, { token });
    assert.equal(answer.status, 200);
    return answer.body.data;
  }

  const signedIn = (server, path) => openSignedIn(browser.context, server.origin, path, token);

  it('brings a photo caught uploading back as not sent, with its preview, and sends it only on Retry', async () => {
    const before = await messagesOf(QUIET_GROUP);
    const page = await signedIn(fixtures, `/outbox.html?group=${QUIET_GROUP}`);
    // The page asks before a reload drops a busy outbox; the test says yes.
    page.on('dialog', (dialog) => dialog.accept());
    await page.locator('.composer').first().waitFor();
    const jpeg = await drawnJpeg(page);
    assert.ok(jpeg.length > 100_000, `a photo of ${jpeg.length} bytes`);
    await service.call('PUT', '_dev/faults', { body: { upload_bytes_per_second: 4_000 } });

    await page.setInputFiles('input[type="file"]', { name: 'slow.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(jpeg) });
    await page.getByText(/Uploading|Sending|Queued/).first().waitFor();
    // The list reaches the store shortly after it changes.
    await until(async () => (await storedOutbox(page))?.length === 1, 'the uploading photo stored');
    await page.reload({ waitUntil: 'load' });

    await page.getByText(NOT_SENT).waitFor();
    const preview = page.locator('.outbox-bubble img');
    await preview.waitFor();
    await page.waitForFunction(() => {
      const img = document.querySelector('.outbox-bubble img');
      return img instanceof HTMLImageElement && img.complete && img.naturalWidth === 640;
    });
    assert.match(await preview.getAttribute('src'), /^blob:/);
    // Nothing went out on its own after the restart.
    assert.equal((await messagesOf(QUIET_GROUP)).length, before.length);

    await service.call('DELETE', '_dev/faults');
    await page.getByRole('button', { name: 'Retry' }).click();
    await page.getByText(NOT_SENT).waitFor({ state: 'detached' });
    await page.locator('.outbox-bubble').waitFor({ state: 'detached' });
    const after = await messagesOf(QUIET_GROUP);
    assert.equal(after.length, before.length + 1);
    assert.equal(after.at(-1).type, 'image');
    assert.deepEqual([after.at(-1).width, after.at(-1).height], [640, 480]);
    await until(async () => (await storedOutbox(page)) === null, 'the stored list removed once sent');
    // The test page's policy admits the service's loopback address for requests, not pictures.
    const violations = await page.evaluate(() => window.__violations);
    assert.deepEqual(violations.filter((v) => !v.startsWith(`img-src ${service.root}storage/`)), []);
    await page.close();
  });

  it('asks before quitting while a photo uploads, in both themes', async () => {
    mkdirSync(SHOTS, { recursive: true });
    for (const theme of ['light', 'dark']) {
      const page = await signedIn(fixtures, `/outbox.html?group=${QUIET_GROUP}&theme=${theme}`);
      await page.locator('.composer').first().waitFor();
      const jpeg = await drawnJpeg(page);
      await service.call('PUT', '_dev/faults', { body: { upload_bytes_per_second: 4_000 } });
      await page.setInputFiles('input[type="file"]', { name: 'slow.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(jpeg) });
      await page.getByText(/Uploading/).first().waitFor();

      await page.evaluate(() => {
        window.answers = [];
        void window.fixture.confirm('quit').then((answer) => window.answers.push(answer));
      });
      const dialog = page.getByRole('dialog');
      await dialog.getByText('Messages are still sending').waitFor();
      await dialog.getByText("Quitting now will stop them, and they won't be sent. (Choosing Quit again also quits.)").waitFor();
      await page.screenshot({ path: `${SHOTS}/outbox-quit-guard-${theme}.png` });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.answers.length === 1);
      await page.evaluate(() => void window.fixture.confirm('update').then((answer) => window.answers.push(answer)));
      await dialog.getByRole('button', { name: 'Restart anyway' }).click();
      await page.waitForFunction(() => window.answers.length === 2);
      assert.deepEqual(await page.evaluate(() => window.answers), [false, true]);
      await dialog.waitFor({ state: 'hidden' });
      // Removing the photo leaves nothing stored for the next page.
      await page.locator('.outbox-row').getByRole('button', { name: 'Cancel' }).click();
      await until(async () => (await storedOutbox(page)) === null, 'the removed photo gone from the store');
      await service.call('DELETE', '_dev/faults');
      await page.close();
    }
  });

  it('sends an H.264 video with its length, size and poster, and refuses an HEVC one with a toast', async () => {
    const before = await messagesOf(QUIET_GROUP);
    const page = await signedIn(fixtures, `/outbox.html?group=${QUIET_GROUP}`);
    await page.locator('.composer').first().waitFor();
    await page.setInputFiles('input[type="file"]', { name: 'hevc.mp4', mimeType: 'video/mp4', buffer: hevcClip() });
    await page.getByText("hevc.mp4: This video uses a format other devices can't play — export it as H.264 MP4.").waitFor();
    assert.equal(await page.locator('.outbox-row').count(), 0);

    // The service's own sample: 12 s of H.264 and AAC at 640 x 360, written by GStreamer.
    const sample = await fetch(`${service.root}storage/seed/chat/video.mp4`, { signal: AbortSignal.timeout(WAIT_MS) });
    assert.equal(sample.status, 200);
    const video = Buffer.from(await sample.arrayBuffer());
    await page.setInputFiles('input[type="file"]', { name: 'walk.mp4', mimeType: 'video/mp4', buffer: video });
    await until(async () => (await messagesOf(QUIET_GROUP)).length === before.length + 1, 'the video to reach the service');
    const sent = (await messagesOf(QUIET_GROUP)).at(-1);
    assert.equal(sent.type, 'video');
    assert.deepEqual([sent.width, sent.height], [640, 360]);
    assert.ok(Math.abs(sent.duration_ms - 12_000) <= 100, `duration ${sent.duration_ms}`);
    assert.ok(sent.thumbnail_url, 'a poster was uploaded');
    const poster = await fetch(sent.thumbnail_url, { signal: AbortSignal.timeout(WAIT_MS) });
    assert.equal(poster.headers.get('content-type'), 'image/jpeg');
    await page.locator('.outbox-row').waitFor({ state: 'detached' });
    await until(async () => (await storedOutbox(page)) === null, 'the sent video gone from the store');
    await page.close();
  });

  it('keeps the outbox of a session the service ended for the next sign-in', async () => {
    const page = await signedIn(fixtures, `/outbox.html?group=${QUIET_GROUP}`);
    await page.locator('.composer').first().waitFor();
    await service.call('PUT', '_dev/faults', {
      body: { status: [{ path: `api/chat-groups/${QUIET_GROUP}/messages`, method: 'POST', status: 401, times: 1 }] },
    });
    const box = page.getByRole('textbox').first();
    await box.fill('Written as the session ran out');
    await box.press('Enter');
    await page.getByTestId('signed-out').waitFor();
    assert.deepEqual(await storedOutbox(page), [{ kind: 'text', status: 'sending', content: 'Written as the session ran out' }]);

    await page.evaluate(([t, e]) => window.fixture.signIn(t, e), [token, MEMBER_EMAIL]);
    await page.getByText(NOT_SENT).waitFor();
    await page.getByText('Written as the session ran out').waitFor();
    await page.close();
  });

  it('takes the stored outbox off the computer on "Log out"', async () => {
    // Stored by an earlier run, seeded from a static file of the origin before the web UI starts.
    const page = await browser.context.newPage();
    await page.goto(`${app.origin}/icon.png`, { waitUntil: 'load' });
    await seedOutbox(page, [{ id: 'left-behind', groupId: QUIET_GROUP, kind: 'text', content: 'Left behind', status: 'queued' }]);
    await storeSession(page, token);
    await page.goto(`${app.origin}/settings`, { waitUntil: 'load' });
    await page.getByRole('button', { name: 'Log out' }).first().waitFor();
    // Restored by the page and written back as not sent.
    await until(async () => (await storedOutbox(page))?.[0]?.status === 'error', 'the restored list written back');
    await page.getByRole('button', { name: 'Log out' }).first().click();
    await page.getByRole('dialog').getByRole('button', { name: 'Log out' }).click();
    await page.waitForURL(/\/login/);
    await until(async () => (await storedOutbox(page)) === null, 'the stored list removed on log-out');
    await page.close();
  });
});
