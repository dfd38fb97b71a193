import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../shell/testing/fake-shell';

type Media = typeof import('./media');
type Toasts = typeof import('./toast');

const CLIP = new Uint8Array([0, 0, 0, 24, 102, 116, 121, 112]);
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]);

/** What the page itself fetches: media addresses under /media/, anything else fails. */
const pageFetch = vi.fn(async (url: string | URL | Request) => {
  const path = new URL(String(url)).pathname;
  if (path === '/media/clip') return new Response(CLIP, { headers: { 'Content-Type': 'video/mp4' } });
  return new Response('gone', { status: 404 });
});

async function load(shell: boolean) {
  vi.resetModules();
  vi.stubGlobal('fetch', pageFetch);
  const fake = shell ? installFakeShell() : null;
  const media: Media = await import('./media');
  const toasts: Toasts = await import('./toast');
  const shown = () => toasts.getToasts().map(({ kind, message }) => [kind, message]);
  return { media, shown, fake };
}

/** The shell's HTTP client answering one address with these bytes. */
function serveMedia(shell: FakeShell, bytes: Uint8Array, type: string, status = 200) {
  let sent = false;
  shell.handle('plugin:http|fetch', () => 1);
  shell.handle('plugin:http|fetch_send', ({ args }) => ({
    status,
    statusText: '',
    url: String(args?.rid),
    headers: [['content-type', type]],
    bodyRid: 2,
  }));
  shell.handle('plugin:http|fetch_read_body', () => (sent ? null : ((sent = true), bytes)));
  shell.handle('plugin:http|fetch_cancel_body', () => null);
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-03-04T23:30:00Z'), toFake: ['Date'] });
  pageFetch.mockClear();
});
afterEach(() => vi.useRealTimers());

describe('downloadFileName', () => {
  it.each([
    ['https://cdn.test/a/photo.jpeg', 'image/jpeg', 'photo.jpeg'],
    ['https://cdn.test/a/clip.webm', 'video/mp4', 'clip.webm'],
    ['https://cdn.test/a/clip', 'video/mp4', 'brindlemoor-2026-03-04.mp4'],
    ['https://cdn.test/a/voice', 'audio/aac', 'brindlemoor-2026-03-04.m4a'],
    ['https://cdn.test/', 'application/octet-stream', 'brindlemoor-2026-03-04.jpg'],
    ['https://cdn.test/a/scan.tiff.backup', 'image/x-odd', 'brindlemoor-2026-03-04.backup'],
    ['https://cdn.test/a/odd.', 'image/x-odd', 'brindlemoor-2026-03-04.jpg'],
    ['https://cdn.test/a/we%3Ard%3F%3F.png', 'image/png', 'we-rd-.png'],
    ['https://cdn.test/a/a%5C%2F%7Cb.gif', 'image/gif', 'a-b.gif'],
    ['https://cdn.test/a/bad%E0%A4%A.png', 'image/png', 'brindlemoor-2026-03-04.png'],
    ['not a url', 'image/webp', 'brindlemoor-2026-03-04.webp'],
    ['https://cdn.test/a/x', 'image/heic; charset=binary', 'brindlemoor-2026-03-04.heic'],
  ])('%s (%s) → %s', (url, type, name) => {
    return load(false).then(({ media }) => expect(media.downloadFileName(url, type)).toBe(name));
  });
});

describe('saving and copying inside the shell', () => {
  it('asks where to save with a filter for the kind, writes the bytes there and says "Saved"', async () => {
    const { media, shown, fake } = await load(true);
    serveMedia(fake!, CLIP, 'video/mp4');
    fake!.handle('plugin:dialog|save', () => '/home/m/Videos/clip.mp4');
    fake!.handle('plugin:fs|write_file', () => null);
    await media.saveMedia('https://cdn.test/media/clip');
    expect(fake!.commands('plugin:dialog|save').map((call) => call.args)).toEqual([
      { options: { defaultPath: 'brindlemoor-2026-03-04.mp4', filters: [{ name: 'Video', extensions: ['mp4'] }] } },
    ]);
    const [write] = fake!.commands('plugin:fs|write_file');
    expect([write?.bytes, write?.extra?.path]).toEqual([CLIP, '/home/m/Videos/clip.mp4']);
    expect(shown()).toEqual([['success', 'Saved']]);
    expect(pageFetch).not.toHaveBeenCalled();
  });

  it('a cancelled save dialog writes nothing and says nothing', async () => {
    const { media, shown, fake } = await load(true);
    serveMedia(fake!, PNG, 'image/png');
    fake!.handle('plugin:dialog|save', () => null);
    await media.saveMedia('https://cdn.test/media/photo.png');
    expect(fake!.commands('plugin:dialog|save')[0]?.args).toMatchObject({
      options: { defaultPath: 'photo.png', filters: [{ name: 'Image', extensions: ['png'] }] },
    });
    expect(fake!.commands('plugin:fs|write_file')).toEqual([]);
    expect(shown()).toEqual([]);
  });

  it('an address the shell refuses is fetched by the page itself', async () => {
    const { media, fake } = await load(true);
    fake!.handle('plugin:http|fetch', ({ extra, args }) => {
      throw `url not allowed on the configured scope: ${String(extra?.url ?? args?.url)}`;
    });
    const blob = await media.fetchBlob('https://cdn.test/media/clip');
    expect([blob.type, new Uint8Array(await blob.arrayBuffer())]).toEqual(['video/mp4', CLIP]);
    expect(pageFetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the download fails both ways', 404, null],
    ['the file cannot be written', 200, 'path not picked in the save dialog'],
  ])('%s: "Could not save the image." and no rejection', async (_, status, writeError) => {
    const { media, shown, fake } = await load(true);
    serveMedia(fake!, PNG, 'image/png', status);
    fake!.handle('plugin:dialog|save', () => '/tmp/p.png');
    fake!.handle('plugin:fs|write_file', () => {
      throw writeError ?? 'unexpected';
    });
    await expect(media.saveMedia('https://cdn.test/media/missing.png')).resolves.toBeUndefined();
    expect(shown()).toEqual([['error', 'Could not save the image.']]);
  });

  it('copies a PNG through the clipboard service, and reports a failure', async () => {
    const { media, shown, fake } = await load(true);
    serveMedia(fake!, PNG, 'image/png');
    fake!.handle('plugin:image|from_bytes', () => 41);
    fake!.handle('plugin:clipboard-manager|write_image', () => null);
    fake!.handle('plugin:resources|close', () => null);
    await media.copyImage('https://cdn.test/media/p.png');
    expect(fake!.commands('plugin:image|from_bytes')[0]?.bytes).toEqual(PNG);
    expect(fake!.commands('plugin:clipboard-manager|write_image')[0]?.args).toEqual({ image: 41 });
    fake!.handle('plugin:clipboard-manager|write_image', () => {
      throw 'clipboard unavailable';
    });
    await media.copyImage('https://cdn.test/media/p.png');
    expect(shown()).toEqual([
      ['success', 'Image copied'],
      ['error', 'Could not copy the image.'],
    ]);
  });
});

describe('in the browser', () => {
  it('copyText names what was copied, and what could not be', async () => {
    const { media, shown } = await load(false);
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('denied'));
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    await media.copyText('a@b.test', 'Email address');
    await media.copyText('a@b.test', 'Email address');
    expect(shown()).toEqual([
      ['success', 'Email address copied'],
      ['error', 'Could not copy the email address.'],
    ]);
  });

  it('saves through a download link named for the file, and frees the address 10 s later', async () => {
    const { media, shown } = await load(false);
    vi.useFakeTimers({ now: new Date('2026-03-04T23:30:00Z') });
    const created = vi.fn(() => 'blob:page/1');
    const revoked = vi.fn();
    const { createObjectURL, revokeObjectURL } = URL;
    onTestFinished(() => {
      Object.assign(URL, { createObjectURL, revokeObjectURL });
    });
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(`${this.download} ${this.isConnected}`);
    });
    await media.saveMedia('https://cdn.test/media/clip');
    expect(clicked).toEqual(['brindlemoor-2026-03-04.mp4 true']);
    expect(document.querySelector('a[download]')).toBeNull();
    vi.advanceTimersByTime(9_999);
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveBeenCalledWith('blob:page/1');
    expect(shown()).toEqual([]);
  });
});
