import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from './testing/fake-shell';

let shell: FakeShell;
let http: typeof import('./http');

const HEAD = {
  status: 201,
  statusText: 'Created',
  url: 'http://127.0.0.1:8787/after-redirect',
  headers: [
    ['content-type', 'application/json'],
    ['set-cookie', 'a=1'],
  ],
  bodyRid: 8,
};

beforeEach(async () => {
  shell = installFakeShell();
  http = await import('./http');
});

function serveBody(chunks: (Uint8Array | null)[]) {
  shell.handle('plugin:http|fetch', () => 7);
  shell.handle('plugin:http|fetch_send', () => HEAD);
  shell.handle('plugin:http|fetch_read_body', () => chunks.shift() ?? null);
  shell.handle('plugin:http|fetch_cancel', () => null);
  shell.handle('plugin:http|fetch_cancel_body', () => null);
}

describe('shell fetch', () => {
  it('sends the request as the channel expects and reads a standard response', async () => {
    serveBody([new TextEncoder().encode('{"ok":'), new Uint8Array(), new TextEncoder().encode('true}'), null]);
    const response = await http.fetch('http://127.0.0.1:8787/x', {
      method: 'post',
      headers: { Authorization: 'Bearer t' },
      body: new Uint8Array([0, 255]),
    });
    const [call] = shell.commands('plugin:http|fetch');
    expect(call!.bytes).toEqual(new Uint8Array([0, 255]));
    expect(call!.extra).toEqual({ method: 'POST', url: 'http://127.0.0.1:8787/x', headers: [['authorization', 'Bearer t']] });
    expect(shell.commands('plugin:http|fetch_send').map((c) => c.args)).toEqual([{ rid: 7 }]);
    expect([response.status, response.statusText, response.url]).toEqual([201, 'Created', HEAD.url]);
    expect(response.headers.get('content-type')).toBe('application/json');
    expect(await response.json()).toEqual({ ok: true });
    expect(shell.commands('plugin:http|fetch_read_body').every((c) => c.args?.rid === 8)).toBe(true);
  });

  it('passes the shell refusal on as the rejection', async () => {
    shell.handle('plugin:http|fetch', ({ args }) => {
      throw `url not allowed on the configured scope: ${String(args?.url)}`;
    });
    await expect(http.fetch('https://elsewhere.example/')).rejects.toBe(
      'url not allowed on the configured scope: https://elsewhere.example/',
    );
  });

  it('an abort cancels the body being read, and the reader sees the abort', async () => {
    serveBody([new Uint8Array([1]), new Uint8Array([2]), null]);
    const controller = new AbortController();
    const response = await http.fetch('http://127.0.0.1:8787/big', { signal: controller.signal });
    const reader = response.body!.getReader();
    expect((await reader.read()).value).toEqual(new Uint8Array([1]));
    controller.abort();
    await expect(reader.read()).rejects.toMatchObject({ name: 'AbortError' });
    expect(shell.commands('plugin:http|fetch_cancel_body').map((c) => c.args)).toEqual([{ rid: 8 }]);
  });

  it('an abort while the shell starts the transfer cancels it: the upload does not go on to report success', async () => {
    serveBody([null]);
    let started: (rid: number) => void = () => {};
    shell.handle('plugin:http|fetch', () => new Promise<number>((resolve) => (started = resolve)));
    const controller = new AbortController();
    const upload = http.fetch('http://127.0.0.1:8787/upload/a', {
      method: 'PUT',
      body: new Uint8Array([1, 2, 3]),
      signal: controller.signal,
    });
    await vi.waitFor(() => expect(shell.commands('plugin:http|fetch')).toHaveLength(1));
    controller.abort();
    started(7);
    await expect(upload).rejects.toMatchObject({ name: 'AbortError' });
    await vi.waitFor(() => expect(shell.commands('plugin:http|fetch_cancel').map((c) => c.args)).toEqual([{ rid: 7 }]));
    expect(shell.commands('plugin:http|fetch_send')).toEqual([]);
  });
});
