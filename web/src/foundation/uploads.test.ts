import { Blob as NodeBlob, File as NodeFile } from 'node:buffer';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { api } from './api-client';
import { ApiError } from './api-error';
import { downscaleImage, fileExtension, putWithProgress, uploadFile } from './uploads';
import { presignedUploadSchema } from './schemas';
import { sessionStore } from './session';
import { clearFaults, MEMBER_EMAIL, setFaults, stopTestService, testService, tokenFor } from './testing/test-service';

vi.mock('@deployment', async () => (await import('./testing/test-service')).deploymentForTestService());

// Node's fetch sends only Node's own blobs; jsdom's would go out as the text "[object Blob]".
const file = (bytes: string, name: string | null, type: string) =>
  (name === null ? new NodeBlob([bytes], { type }) : new NodeFile([bytes], name, { type })) as unknown as File;

async function storedObject(path: string) {
  const response = await fetch(new URL(`storage/${path}`, testService().root));
  return { status: response.status, type: response.headers.get('content-type'), text: await response.text() };
}

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
}

/** Passes every request on to the service and records it; `answer` may stand in for one. */
function recordRequests(
  answer?: (url: string, init: RequestInit | undefined, realFetch: typeof fetch) => Promise<Response> | null,
) {
  const realFetch = globalThis.fetch;
  const sent: Sent[] = [];
  vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
    sent.push({ url: String(url), method: init?.method ?? 'GET', headers: Object.fromEntries(new Headers(init?.headers)) });
    return answer?.(String(url), init, realFetch) ?? realFetch(url, init);
  });
  return sent;
}

describe('fileExtension', () => {
  it.each([
    ['photo.JPEG', 'image/jpeg', 'jpeg'],
    ['archive.tar.GZ', '', 'gz'],
    ['clip.mov', 'video/mp4', 'mov'],
    [null, 'image/png', 'png'],
    [null, 'image/webp', 'webp'],
    [null, 'image/jpeg', 'jpg'],
    [null, 'audio/mp4;codecs=mp4a.40.2', 'm4a'],
    [null, 'audio/x-m4a', 'm4a'],
    [null, 'video/quicktime', 'mov'],
    [null, 'video/webm;codecs=vp9', 'webm'],
    [null, 'application/octet-stream', 'jpg'],
    ['no-extension', 'image/png', 'png'],
    ['trailing.', 'image/webp', 'webp'],
    // Only a short run of letters and digits goes into the stored name.
    ['evil.png/../../x', 'image/png', 'png'],
    ['note.a b', '', 'jpg'],
    ['x.averyveryverylongextension', '', 'jpg'],
    ['x.ogg', 'video/x-matroska', 'ogg'],
    [null, 'video/x-matroska', 'jpg'],
  ])('%j of type %j: %j', (name, type, expected) => {
    expect(fileExtension(file('', name, type))).toBe(expected);
  });

  it('takes the caller’s fallback', () => {
    expect(fileExtension(file('', null, ''), 'bin')).toBe('bin');
  });
});

describe('downscaleImage', () => {
  function fakeImage(width: number, height: number, encoded: Blob | null = new NodeBlob(['small']) as unknown as Blob) {
    const bitmap = { width, height, close: vi.fn() };
    const decode = vi.fn(async () => bitmap);
    vi.stubGlobal('createImageBitmap', decode);
    const drawn: number[][] = [];
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      drawImage: (_image: unknown, ...box: number[]) => drawn.push(box),
    } as unknown as CanvasRenderingContext2D);
    const encodings: [string, number | undefined][] = [];
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(function (this: HTMLCanvasElement, done, type, quality) {
      encodings.push([type!, quality as number | undefined]);
      done(encoded);
    });
    return { bitmap, decode, drawn, encodings };
  }

  it.each([
    ['a 4000 × 3000 JPEG', 'image/jpeg', 4000, 3000, [0, 0, 2868, 2151], ['image/jpeg', 0.9]],
    ['a 3000 × 3000 PNG', 'image/png', 3000, 3000, [0, 0, 2868, 2868], ['image/png', undefined]],
    ['a 1000 × 5000 WebP', 'image/webp', 1000, 5000, [0, 0, 574, 2868], ['image/jpeg', 0.9]],
  ])('scales %s so its longer edge is 2868', async (_case, type, width, height, box, encoding) => {
    const image = fakeImage(width, height);
    const result = await downscaleImage(file('big', 'p', type));
    expect(await result.text()).toBe('small');
    expect(image.drawn).toEqual([box]);
    expect(image.encodings).toEqual([encoding]);
    expect(image.bitmap.close).toHaveBeenCalled();
  });

  it.each([
    ['a GIF of any size', 'image/gif', 9000, null],
    ['no picture', 'application/pdf', 9000, null],
    ['an edge of exactly 2868', 'image/jpeg', 2868, true],
  ])('leaves %s unchanged', async (_case, type, edge, decoded) => {
    const image = fakeImage(edge, 100);
    const original = file('x', 'p', type);
    expect(await downscaleImage(original)).toBe(original);
    expect(image.decode.mock.calls.length > 0).toBe(Boolean(decoded));
  });

  it('gives the file back when decoding, drawing or encoding fails', async () => {
    const original = file('x', 'p.jpg', 'image/jpeg');
    vi.stubGlobal('createImageBitmap', async () => Promise.reject(new DOMException('bad', 'InvalidStateError')));
    expect(await downscaleImage(original)).toBe(original);

    fakeImage(5000, 5000, null);
    expect(await downscaleImage(original)).toBe(original);

    const image = fakeImage(5000, 5000);
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    expect(await downscaleImage(original)).toBe(original);
    expect(image.bitmap.close).toHaveBeenCalled();
  });
});

describe('uploadFile against the service', () => {
  beforeAll(async () => sessionStore.signIn(await tokenFor(), MEMBER_EMAIL));
  afterEach(clearFaults);
  afterAll(async () => {
    sessionStore.clear();
    await stopTestService();
  });

  it('PUTs the file to the presigned address with its type and no app headers, and gives the stored path', async () => {
    const sent = recordRequests();
    const path = await uploadFile(file('%PDF-1.4 minutes', 'Minutes.PDF', 'application/pdf'));
    expect(path).toMatch(/^uploads\/1\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.pdf$/);
    expect(await storedObject(path)).toEqual({ status: 200, type: 'application/pdf', text: '%PDF-1.4 minutes' });

    const put = sent.find((request) => request.method === 'PUT')!;
    expect(new URL(put.url).pathname).toBe(`/upload/${path}`);
    expect(put.headers).toEqual({ 'content-type': 'application/pdf' });
  });

  it('a re-encoded picture keeps the extension of the file given, and the type of what is sent', async () => {
    vi.stubGlobal('createImageBitmap', async () => ({ width: 4000, height: 1000, close() {} }));
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage() {} } as never);
    vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((done) =>
      done(new NodeBlob(['jpeg bytes'], { type: 'image/jpeg' }) as unknown as Blob),
    );
    const path = await uploadFile(file('webp bytes', 'wide.webp', 'image/webp'));
    expect(path).toMatch(/\.webp$/);
    expect(await storedObject(path)).toMatchObject({ type: 'image/jpeg', text: 'jpeg bytes' });
  });

  it('with resize off nothing is decoded', async () => {
    const decode = vi.fn();
    vi.stubGlobal('createImageBitmap', decode);
    const path = await uploadFile(file('voice', null, 'audio/mp4'), { resize: false });
    expect(path).toMatch(/\.m4a$/);
    expect(decode).not.toHaveBeenCalled();
  });

  it('presigned headers that name the type already get no second one', async () => {
    const sent = recordRequests((url, init, realFetch) =>
      url.endsWith('/api/generate-presigned-url') ? withStorageHeaders(realFetch(url, init)) : null,
    );
    const path = await uploadFile(file('abc', 'a.txt', 'text/plain'));
    const put = sent.find((request) => request.method === 'PUT')!;
    expect(put.headers).toEqual({ 'content-type': 'application/x-custom', 'x-amz-acl': 'private' });
    expect((await storedObject(path)).type).toBe('application/x-custom');
  });

  it.each([
    ['a refused PUT', { status: [{ path: 'upload/*', method: 'PUT', status: 507 }] }, 'Upload failed (507).', 507],
    ['a failing presign request', { status: [{ path: 'api/generate-presigned-url', status: 500 }] }, 'Injected failure (500).', 500],
  ])('%s rejects with its status', async (_case, faults, message, status) => {
    await setFaults(faults);
    const error = await uploadFile(file('x', 'a.txt', 'text/plain')).catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(ApiError);
    expect([(error as ApiError).message, (error as ApiError).status]).toEqual([message, status]);
  });

  it('no answer to the PUT is a network failure; the member stays signed in', async () => {
    recordRequests((_url, init) => (init?.method === 'PUT' ? Promise.reject(new TypeError('fetch failed')) : null));
    const error = await uploadFile(file('x', 'a.txt', 'text/plain')).catch((reason: unknown) => reason);
    expect([(error as ApiError).message, (error as ApiError).status]).toEqual(['Upload failed. Check your connection.', 0]);
    expect(sessionStore.token()).not.toBeNull();
  });

  it('a cancelled upload rejects with the abort error, before or during the PUT', async () => {
    const before = new AbortController();
    before.abort();
    await expect(uploadFile(file('x', 'a.txt', 'text/plain'), { signal: before.signal })).rejects.toMatchObject({
      name: 'AbortError',
    });

    await setFaults({ upload_bytes_per_second: 20_000 });
    const during = new AbortController();
    const sent = recordRequests((_url, init) => {
      if (init?.method === 'PUT') setTimeout(() => during.abort(), 50);
      return null;
    });
    await expect(
      uploadFile(file('y'.repeat(200_000), 'b.txt', 'text/plain'), { signal: during.signal }),
    ).rejects.toMatchObject({ name: 'AbortError' });
    expect(sent.filter((request) => request.method === 'PUT')).toHaveLength(1);
  });

  describe('putWithProgress (XMLHttpRequest)', () => {
    async function presigned() {
      return api.post('api/generate-presigned-url', { file_name: `${crypto.randomUUID()}.txt` }, { schema: presignedUploadSchema });
    }

    it('uploads with the headers given', async () => {
      const target = await presigned();
      await putWithProgress(target.presigned_url, new Blob(['via xhr']), { 'Content-Type': 'text/plain' }, () => {});
      expect(await storedObject(target.file_path)).toEqual({ status: 200, type: 'text/plain', text: 'via xhr' });
    });

    it.each([
      ['a refused address', (url: string) => url.replace(/signature=[^&]+/, 'signature=0'), 'Upload failed (403).', 403],
      ['no answer', () => 'http://127.0.0.1:9/upload/x', 'Upload failed. Check your connection.', 0],
    ])('%s rejects as an upload failure', async (_case, address, message, status) => {
      const target = await presigned();
      const error = await putWithProgress(address(target.presigned_url), new Blob(['x']), {}, () => {}).catch(
        (reason: unknown) => reason,
      );
      expect([(error as ApiError).message, (error as ApiError).status]).toEqual([message, status]);
    });

    it('an abort of the signal, before or during, rejects with "Aborted"', async () => {
      const target = await presigned();
      const before = new AbortController();
      before.abort();
      await expect(putWithProgress(target.presigned_url, new Blob(['x']), {}, () => {}, before.signal)).rejects.toMatchObject({
        name: 'AbortError',
        message: 'Aborted',
      });
      await setFaults({ upload_bytes_per_second: 20_000 });
      const during = new AbortController();
      const upload = putWithProgress(target.presigned_url, new Blob(['y'.repeat(200_000)]), {}, () => {}, during.signal);
      setTimeout(() => during.abort(), 50);
      await expect(upload).rejects.toMatchObject({ name: 'AbortError', message: 'Aborted' });
      expect((await storedObject(target.file_path)).status).toBe(404);
    });
  });
});

/** The service's presign answer with headers added, as another storage might hand out. */
async function withStorageHeaders(answer: Promise<Response>): Promise<Response> {
  const body = await (await answer).json();
  body.data.headers = { 'content-type': 'application/x-custom', 'x-amz-acl': 'private' };
  return Response.json(body);
}
