// Voice notes recorded in Debian's Chromium with its stand-in microphone
// (a steady beep): the file the encoder path makes, and stop and cancel.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { WAIT_MS } from './browser.mjs';
import { pageSuite } from './page-suite.mjs';
import { FIXTURES } from './places.mjs';

const RECORD_MS = 1_500;
const STAND_IN_ENCODER = fileURLToPath(new URL('./fixtures/silent-aac-encoder.js', import.meta.url));

/** The boxes of an ISO media file under `start`..`end`, as [type, bodyStart, bodyEnd]. */
function boxes(bytes, start = 0, end = bytes.length) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const found = [];
  for (let at = start; at + 8 <= end; ) {
    let size = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    let header = 8;
    if (size === 1) {
      size = Number(view.getBigUint64(at + 8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    assert.ok(size >= header && at + size <= end, `box ${type} fits its parent`);
    found.push([type, at + header, at + size]);
    at += size;
  }
  return found;
}

/** The object type of the decoder config (tag 4) inside the ES descriptor (tag 3) of an esds box. */
function objectTypeOf(descriptors) {
  let at = 0;
  const header = () => {
    const tag = descriptors[at++];
    let length = 0;
    for (let i = 0; i < 4; i++) {
      const byte = descriptors[at++];
      length = (length << 7) | (byte & 0x7f);
      if (!(byte & 0x80)) break;
    }
    return { tag, length };
  };
  assert.equal(header().tag, 0x03);
  at += 2; // ES_ID
  const flags = descriptors[at++];
  if (flags & 0x80) at += 2; // depends on another stream
  if (flags & 0x40) at += 1 + descriptors[at]; // URL
  if (flags & 0x20) at += 2; // OCR stream
  assert.equal(header().tag, 0x04);
  return descriptors[at];
}

function child(bytes, parent, type) {
  return boxes(bytes, parent[1], parent[2]).find(([name]) => name === type);
}

/** What a player reads first from an MP4: its tracks, their kind and sample format, and their length. */
function describeMp4(bytes) {
  const top = boxes(bytes);
  const moov = top.find(([name]) => name === 'moov');
  assert.ok(moov, 'the file has a movie header');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tracks = boxes(bytes, moov[1], moov[2])
    .filter(([name]) => name === 'trak')
    .map((trak) => {
      const mdia = child(bytes, trak, 'mdia');
      const mdhd = child(bytes, mdia, 'mdhd');
      const version = bytes[mdhd[1]];
      const timescale = view.getUint32(mdhd[1] + (version === 1 ? 20 : 12));
      const duration =
        version === 1 ? Number(view.getBigUint64(mdhd[1] + 24)) : view.getUint32(mdhd[1] + 16);
      const hdlr = child(bytes, mdia, 'hdlr');
      const handler = String.fromCharCode(...bytes.subarray(hdlr[1] + 8, hdlr[1] + 12));
      const stsd = child(bytes, child(bytes, child(bytes, mdia, 'minf'), 'stbl'), 'stsd');
      const entry = boxes(bytes, stsd[1] + 8, stsd[2])[0];
      // mp4a sample entry: 28 bytes of audio fields, then the esds box.
      const esds = boxes(bytes, entry[1] + 28, entry[2]).find(([name]) => name === 'esds');
      return {
        handler,
        format: entry[0],
        // The decoder config descriptor (tag 4) names the codec: 0x40 is MPEG-4 audio (AAC).
        objectTypeIndication: esds ? objectTypeOf(bytes.subarray(esds[1] + 4, esds[2])) : null,
        durationMs: (duration / timescale) * 1000,
      };
    });
  return { top: top.map(([name]) => name), tracks };
}

describe('voice notes in Chromium with a stand-in microphone', () => {
  const suite = pageSuite({
    root: FIXTURES,
    browser: {
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--no-first-run',
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        '--autoplay-policy=no-user-gesture-required',
      ],
    },
  });
  let plain; // the browser as it is
  let page; // the same, with an AAC encoder where the browser has none
  let nativeAac;

  async function openFixture(initScript) {
    const opened = await suite.browser.context.newPage();
    if (initScript) await opened.addInitScript({ path: initScript });
    await opened.goto(`${suite.server.origin}/voice.html`, { waitUntil: 'load' });
    await opened.waitForFunction(() => document.documentElement.dataset.ready === '1', null, { timeout: WAIT_MS });
    return opened;
  }

  before(async () => {
    plain = await openFixture();
    nativeAac = await plain.evaluate(async () =>
      typeof AudioEncoder !== 'undefined' &&
      (await AudioEncoder.isConfigSupported({ codec: 'mp4a.40.2', sampleRate: 44_100, numberOfChannels: 1, bitrate: 64_000 }))
        .supported === true,
    );
    page = nativeAac ? plain : await openFixture(STAND_IN_ENCODER);
  });

  it('reports which recording path this browser gets', async () => {
    const support = await plain.evaluate(() => window.fixture.support());
    console.log(`Chromium recording path: ${JSON.stringify(support)}; its own AAC encoder: ${nativeAac}`);
    // Chromium's media recorder accepts a bare "audio/mp4" but fills it with
    // Opus: that is never chosen. Without an AAC encoder voice notes are off.
    if (support.ok && support.path === 'mediarecorder') assert.match(support.mimeType, /mp4a\.40\.2/);
    else if (support.ok) assert.equal(nativeAac, true);
    else assert.match(support.reason, /^Voice notes need AAC audio recording/);
    assert.deepEqual(await page.evaluate(() => window.fixture.support()), { ok: true, path: 'webcodecs' });
  });

  it('the encoder path makes an MP4 with one AAC track as long as the recording', async () => {
    const result = await page.evaluate((ms) => window.fixture.record(ms), RECORD_MS);
    const mp4 = describeMp4(Uint8Array.from(result.bytes));
    console.log(
      `encoder path: ${result.durationMs} ms recorded over ${Math.round(result.elapsedMs)} ms, ` +
        `track ${Math.round(mp4.tracks[0]?.durationMs)} ms, decoded ${Math.round(result.decodedMs)} ms, ${result.bytes.length} bytes`,
    );
    assert.equal(result.type, 'audio/mp4');
    assert.match(result.name, /^voice-note-\d+\.m4a$/);
    assert.deepEqual(mp4.top.slice(0, 2), ['ftyp', 'moov'], 'the index comes first, so playback starts before the download ends');
    assert.equal(mp4.tracks.length, 1);
    assert.deepEqual([mp4.tracks[0].handler, mp4.tracks[0].format, mp4.tracks[0].objectTypeIndication], ['soun', 'mp4a', 0x40]);
    assert.ok(Math.abs(mp4.tracks[0].durationMs - result.durationMs) <= 100, 'the track is as long as the recording says');
    assert.notEqual(result.decodedMs, null, 'the browser decodes the file');
    assert.ok(Math.abs(result.decodedMs - result.durationMs) <= 100, 'the decoded audio is as long as the recording says');
    // The encoded length follows the samples, which the wall clock only roughly
    // matches: at least what was asked for and no more than the time it ran. On a
    // busy machine that time, taken once the stop has begun, ran 580 ms past the
    // samples (a late timer, a slow stop) with the file as long as asked for.
    assert.ok(result.durationMs >= RECORD_MS - 400, 'about as long as asked for');
    assert.ok(result.durationMs <= result.elapsedMs + 400, 'no longer than the recording ran');
    assert.ok(result.levels >= 10, 'levels every 50 ms');
    assert.ok(result.waveform.length > 0 && result.waveform.length <= 64);
    assert.equal(Math.max(...result.waveform), 100);
    assert.equal(result.sameOnSecondStop, true, 'a second stop gives the same result, not a second file');
  });

  it('stopping after cancel says the recording was cancelled', async () => {
    assert.equal(await page.evaluate(() => window.fixture.stopAfterCancel()), 'Recording was cancelled.');
  });

  it('leaves no policy violation', async () => {
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    assert.deepEqual(await plain.evaluate(() => window.__violations), []);
  });
});
