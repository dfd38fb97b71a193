// Presigned uploads, stored media, update files and injected faults.
import { afterEach, describe, expect, it } from 'vitest';
import { generateKeyPairSync, sign, verify } from 'node:crypto';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { OTHER_UPLOAD_LIMIT, VIDEO_UPLOAD_LIMIT } from '../src/storage';
import { DEFAULT_SEED, PATIENCE_MS, startTestService, type TestClient } from './helpers';

let c: TestClient;
let dir: string | null = null;
afterEach(async () => {
  await c?.service.close();
  if (dir) await rm(dir, { recursive: true, force: true });
  dir = null;
});

async function presign(token: string, name: string) {
  return (await c.call('POST', 'api/generate-presigned-url', { token, body: { file_name: name } })).body.data as {
    file_path: string;
    presigned_url: string;
  };
}

const put = (url: string, body: Buffer | string, type = 'image/png') =>
  fetch(url, { method: 'PUT', body, headers: { 'Content-Type': type }, signal: AbortSignal.timeout(PATIENCE_MS) });

describe('presigned uploads', () => {
  it('stores the bytes and serves them back, whole and in ranges', async () => {
    c = await startTestService();
    const token = await c.signIn();
    const { file_path, presigned_url } = await presign(token, 'voice.m4a');
    expect((await put(presigned_url, 'abcdefghij', 'audio/mp4')).status).toBe(200);
    const url = `${c.root}storage/${file_path}`;
    const whole = await fetch(url);
    expect(whole.headers.get('content-type')).toBe('audio/mp4');
    expect(await whole.text()).toBe('abcdefghij');
    const cases: Array<[string, number, string | null]> = [
      ['bytes=2-4', 206, 'cde'],
      ['bytes=7-', 206, 'hij'],
      ['bytes=-2', 206, 'ij'],
      ['bytes=20-30', 416, null],
    ];
    for (const [range, status, text] of cases) {
      const part = await fetch(url, { headers: { Range: range } });
      expect(part.status).toBe(status);
      if (text !== null) expect(await part.text()).toBe(text);
    }
  });

  it('refuses an address that was not signed for that path or has expired', async () => {
    let clock = Date.now();
    c = await startTestService({ now: () => clock });
    const token = await c.signIn();
    const { presigned_url } = await presign(token, 'a.png');
    const forged = presigned_url.replace('a.png', 'b.png');
    expect((await put(forged, 'x')).status).toBe(403);
    expect((await put(presigned_url.replace(/signature=[0-9a-f]+/, 'signature=00'), 'x')).status).toBe(403);
    clock += 16 * 60 * 1000;
    const late = await put(presigned_url, 'x');
    expect(late.status).toBe(403);
    expect(((await late.json()) as { message: string }).message).toMatch(/expired/);
  });

  it.each([
    ['a picture over its limit', 'big.png', OTHER_UPLOAD_LIMIT + 1, 413],
    ['a picture at its limit', 'edge.png', OTHER_UPLOAD_LIMIT, 200],
    ['a video over the picture limit but within its own', 'clip.mp4', OTHER_UPLOAD_LIMIT + 1, 200],
    ['a video over its limit', 'long.mp4', VIDEO_UPLOAD_LIMIT + 1, 413],
  ])('%s', async (_name, fileName, size, status) => {
    c = await startTestService();
    const token = await c.signIn();
    const { file_path, presigned_url } = await presign(token, fileName);
    const answer = await put(presigned_url, Buffer.alloc(size));
    expect(answer.status).toBe(status);
    if (status === 413) {
      expect(((await answer.json()) as { message: string }).message).toMatch(/too large: this kind of file may be at most \d+ MiB/);
      expect((await fetch(`${c.root}storage/${file_path}`)).status).toBe(404);
    }
  });

  it('a stored file of one member cannot be used by another', async () => {
    c = await startTestService();
    const mine = await c.signIn();
    const theirs = await c.signIn('cal@brindlemoor.test');
    const { file_path, presigned_url } = await presign(mine, 'p.png');
    await put(presigned_url, 'x');
    const answer = await c.call('POST', 'api/chat-groups/7/messages', { token: theirs, body: { type: 'image', media: { url: file_path } } });
    expect(answer.status).toBe(422);
    const ok = await c.call('POST', 'api/chat-groups/7/messages', { token: mine, body: { type: 'image', media: { url: file_path, width: 10, height: 5 } } });
    expect(ok.body.data).toMatchObject({ type: 'image', media_url: `${c.root}storage/${file_path}`, width: 10, height: 5 });
  });
});

describe('update files', () => {
  it('answers 204 while no update is offered', async () => {
    c = await startTestService();
    expect((await fetch(`${c.root}desktop/latest.json`)).status).toBe(204);
  });

  it('serves the manifest and a signed build from its folder, read afresh', async () => {
    dir = await mkdtemp(join(tmpdir(), 'updates-'));
    c = await startTestService({ updatesDir: dir });
    expect((await fetch(`${c.root}desktop/latest.json`)).status).toBe(204);
    const build = Buffer.from('pretend installer bytes');
    const { publicKey, privateKey } = generateKeyPairSync('ed25519');
    const signature = sign(null, build, privateKey).toString('base64');
    await writeFile(join(dir, 'brindlemoor-0.6.0.AppImage'), build);
    await writeFile(join(dir, 'latest.json'), JSON.stringify({ version: '0.6.0', url: `${c.root}desktop/brindlemoor-0.6.0.AppImage`, signature }));

    const manifest = (await (await fetch(`${c.root}desktop/latest.json`)).json()) as { url: string; signature: string };
    const artifact = Buffer.from(await (await fetch(manifest.url)).arrayBuffer());
    expect(verify(null, artifact, publicKey, Buffer.from(manifest.signature, 'base64'))).toBe(true);
    expect((await fetch(`${c.root}desktop/..%2Fpasswd`)).status).toBe(404);
    expect((await fetch(`${c.root}desktop/missing.bin`)).status).toBe(404);
  });
});

describe('fault injection', () => {
  const setFaults = (body: unknown) => c.call('PUT', '_dev/faults', { body });

  it('answers a chosen status for a chosen path, for as many requests as asked', async () => {
    c = await startTestService();
    const token = await c.signIn();
    await setFaults({ status: [{ path: 'api/feed', method: 'GET', status: 503, times: 2 }] });
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await c.call('GET', 'api/feed', { token })).status);
    expect(statuses).toEqual([503, 503, 200]);
    await setFaults({ status: [{ path: 'api/chat-groups/*', status: 500 }] });
    expect((await c.call('GET', 'api/chat-groups/7/messages', { token })).status).toBe(500);
    expect((await c.call('GET', 'api/chat-groups', { token })).status).toBe(200);
    await c.call('DELETE', '_dev/faults');
    expect((await c.call('GET', 'api/chat-groups/7/messages', { token })).status).toBe(200);
  });

  it('adds latency and slows uploads', async () => {
    c = await startTestService();
    const token = await c.signIn();
    await setFaults({ latency_ms: 300, latency_path: 'api/faqs' });
    let started = performance.now();
    await c.call('GET', 'api/faqs', { token });
    expect(performance.now() - started).toBeGreaterThanOrEqual(290);
    started = performance.now();
    await c.call('GET', 'api/perks', { token });
    expect(performance.now() - started).toBeLessThan(250);

    await setFaults({ upload_bytes_per_second: 100_000 });
    const { presigned_url } = await presign(token, 'slow.png');
    started = performance.now();
    expect((await put(presigned_url, Buffer.alloc(50_000))).status).toBe(200);
    expect(performance.now() - started).toBeGreaterThanOrEqual(400);
  });

  it('holds requests under a path until the faults are cleared', async () => {
    c = await startTestService();
    const token = await c.signIn();
    await setFaults({ hold_path: 'api/faqs' });
    let answered = false;
    const held = c.call('GET', 'api/faqs', { token }).then((r) => {
      answered = true;
      return r.status;
    });
    // Three calls after it, each answered in turn: a request not held would be answered by now.
    for (let i = 0; i < 3; i++) expect((await c.call('GET', 'api/perks', { token })).status).toBe(200);
    expect(answered).toBe(false);
    await c.call('DELETE', '_dev/faults');
    expect(await held).toBe(200);
  });

  it('carries out a request and then drops its connection with the answer under way, for as many requests as asked', async () => {
    c = await startTestService();
    const token = await c.signIn();
    const path = `api/chat-groups/${DEFAULT_SEED.bigGroupId}/messages`;
    await setFaults({ drop_answer: [{ path, method: 'POST', times: 1 }] });
    // A read of the same path is answered: only the asked method drops.
    expect((await c.call('GET', path, { token })).status).toBe(200);
    const body = { type: 'text', content: 'stored, answer lost' };
    await expect(c.call('POST', path, { token, body })).rejects.toThrow();
    expect((await c.call('POST', path, { token, body: { type: 'text', content: 'answered' } })).status).toBe(201);
    const newest = (await c.call('GET', path, { token })).body.data.map((m: { content: string }) => m.content);
    expect(newest.filter((content: string) => content === 'stored, answer lost')).toHaveLength(1);
    expect(newest).toContain('answered');
  });

  it('refuses fault settings it cannot apply', async () => {
    c = await startTestService();
    expect((await setFaults({ status: [{ path: 'api/feed', status: 42 }] })).status).toBe(422);
  });
});
