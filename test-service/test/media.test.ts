// The seed's voice note and video are real AAC and H.264/AAC files in MP4.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SEED, PATIENCE_MS, startTestService, type TestClient } from './helpers';

let c: TestClient;
let token: string;

beforeAll(async () => {
  c = await startTestService();
  token = await c.signIn();
}, 180_000);
afterAll(async () => c.service.close());

/** The top-level boxes of an MP4 file, and the movie header's duration in milliseconds. */
function describeMp4(bytes: Buffer): { boxes: string[]; durationMs: number; header: string } {
  const boxes: string[] = [];
  let durationMs = NaN;
  for (let at = 0; at + 8 <= bytes.length; ) {
    const size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    boxes.push(type);
    if (type === 'moov') {
      const mvhd = bytes.indexOf('mvhd', at, 'latin1');
      const version = bytes[mvhd + 4];
      const timescale = bytes.readUInt32BE(mvhd + (version === 1 ? 24 : 16));
      const duration = version === 1 ? Number(bytes.readBigUInt64BE(mvhd + 28)) : bytes.readUInt32BE(mvhd + 20);
      durationMs = (duration / timescale) * 1000;
    }
    if (size < 8) break;
    at += size;
  }
  const moov = bytes.indexOf('moov', 0, 'latin1');
  return { boxes, durationMs, header: bytes.toString('latin1', moov, bytes.indexOf('mdat', 0, 'latin1')) };
}

async function seededMessage(type: string) {
  const page = await c.call('GET', `api/chat-groups/${DEFAULT_SEED.kindsGroupId}/messages`, { token, query: { limit: 100 } });
  const message = page.body.data.find((m: { type: string; is_deleted: boolean }) => m.type === type && !m.is_deleted);
  expect(message, `a seeded ${type} message`).toBeTruthy();
  return message as { media_url: string; duration_ms: number; width: number; height: number };
}

describe('seeded media', () => {
  it('the voice note is AAC in MP4, with its index first and the length the message says', async () => {
    const message = await seededMessage('audio');
    const response = await fetch(message.media_url, { signal: AbortSignal.timeout(PATIENCE_MS) });
    expect(response.headers.get('content-type')).toBe('audio/mp4');
    const mp4 = describeMp4(Buffer.from(await response.arrayBuffer()));
    expect(mp4.boxes.slice(0, 2)).toEqual(['ftyp', 'moov']);
    expect(mp4.header).toContain('mp4a');
    expect(mp4.header).not.toContain('vide');
    expect(Math.abs(mp4.durationMs - message.duration_ms)).toBeLessThan(100);
  });

  it('the video is H.264 with AAC sound, served in ranges', async () => {
    const message = await seededMessage('video');
    const whole = Buffer.from(await (await fetch(message.media_url, { signal: AbortSignal.timeout(PATIENCE_MS) })).arrayBuffer());
    const mp4 = describeMp4(whole);
    expect(mp4.boxes.slice(0, 2)).toEqual(['ftyp', 'moov']);
    expect(mp4.header).toContain('avc1');
    expect(mp4.header).toContain('mp4a');
    expect(Math.abs(mp4.durationMs - message.duration_ms)).toBeLessThan(100);
    expect([message.width, message.height]).toEqual([640, 360]);

    const part = await fetch(message.media_url, { headers: { Range: 'bytes=0-99' }, signal: AbortSignal.timeout(PATIENCE_MS) });
    expect(part.status).toBe(206);
    expect(Buffer.from(await part.arrayBuffer()).equals(whole.subarray(0, 100))).toBe(true);
  });
});
