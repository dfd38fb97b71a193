import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ApiError, errorMessage } from './api-error';
import { api, apiRequest, buildApiUrl } from './api-client';
import { getLastSync } from './last-sync';
import { sessionStore } from './session';

describe('buildApiUrl', () => {
  it.each([
    ['api/users', 'http://127.0.0.1:8787/api/users'],
    ['/api/users', 'http://127.0.0.1:8787/api/users'],
    ['api/chat-groups/5/messages?limit=20', 'http://127.0.0.1:8787/api/chat-groups/5/messages?limit=20'],
  ])('%s resolves under the service root', (path, url) => {
    expect(buildApiUrl(path)).toBe(url);
  });

  it('skips null, empty and absent query values, writes booleans as 1/0 and replaces same-named ones', () => {
    const url = new URL(
      buildApiUrl('api/feed?page=1', { page: 2, search: '', unread: undefined, refresh: false, mine: true, gone: null }),
    );
    expect([...url.searchParams]).toEqual([
      ['page', '2'],
      ['refresh', '0'],
      ['mine', '1'],
    ]);
  });

  it.each([
    'https://evil.example/api/users',
    'HTTP://127.0.0.1:8787/api/users',
    '//evil.example/api',
    '///evil.example/api',
    '/\\evil.example/api',
    '\t//evil.example/',
    'javascript:alert(1)',
  ])('refuses %j, which names another address', (path) => {
    expect(() => buildApiUrl(path)).toThrow(TypeError);
  });
});

describe('buildApiUrl under a service root with a path', () => {
  afterEach(() => {
    vi.doUnmock('./config');
    vi.resetModules();
  });

  it('refuses paths that climb out of the root, however they are written', async () => {
    vi.resetModules();
    vi.doMock('./config', () => ({ appConfig: { apiBase: 'https://service.example/v1/', appVersion: '0.5.1' } }));
    const { buildApiUrl: build } = await import('./api-client');
    expect(build('/api/users')).toBe('https://service.example/v1/api/users');
    expect(build('api/a/../b')).toBe('https://service.example/v1/api/b');
    for (const path of ['../admin', 'api/../../admin', '%2e%2e/admin', 'api/%2E%2E/%2e%2e/admin', '..\\admin', '//x']) {
      expect(() => build(path), path).toThrow(TypeError);
    }
  });
});

interface Sent {
  url: string;
  method: string;
  headers: Headers;
  body: string | null;
}

function stubFetch(answer: () => Response | Promise<Response>) {
  const sent: Sent[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push({
      url,
      method: String(init.method),
      headers: new Headers(init.headers),
      body: (init.body as string | undefined) ?? null,
    });
    return answer();
  });
  return sent;
}

const json = (value: unknown, status = 200, statusText = 'OK') =>
  new Response(JSON.stringify(value), { status, statusText, headers: { 'Content-Type': 'application/json' } });

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  const error = await promise.then(
    () => {
      throw new Error('expected a rejection');
    },
    (reason: unknown) => reason,
  );
  expect(error).toBeInstanceOf(ApiError);
  return error as ApiError;
}

describe('apiRequest', () => {
  beforeEach(() => sessionStore.signIn('secret-token', 'ann@example.com'));
  afterEach(() => sessionStore.clear());

  it('sends the fixed headers over the caller’s, the bearer token, and JSON bodies', async () => {
    const sent = stubFetch(() => json({ data: { ok: 1 } }));
    await expect(
      api.post('api/users', { name: 'Ann' }, { headers: { accept: 'text/html', 'X-Extra': 'kept' } }),
    ).resolves.toEqual({ ok: 1 });
    const [request] = sent;
    expect(request?.method).toBe('POST');
    expect(Object.fromEntries(request!.headers)).toEqual({
      accept: 'application/json',
      'app-platform': 'web',
      'app-version': '0.5.1',
      authorization: 'Bearer secret-token',
      'content-type': 'application/json',
      'x-extra': 'kept',
    });
    expect(request?.body).toBe('{"name":"Ann"}');
  });

  it('sends no token with auth off, and a null body still as JSON', async () => {
    const sent = stubFetch(() => json({ data: null }));
    await api.get('api/faqs', { auth: false });
    await api.patch('api/users', null);
    expect(sent[0]?.headers.has('Authorization')).toBe(false);
    expect(sent[0]?.headers.has('Content-Type')).toBe(false);
    expect(sent[0]?.body).toBeNull();
    expect(sent[1]?.headers.get('Content-Type')).toBe('application/json');
    expect(sent[1]?.body).toBe('null');
  });

  it('a 204 without a body resolves with nothing; raw gives the whole body', async () => {
    stubFetch(() => new Response(null, { status: 204 }));
    await expect(api.delete('api/posts/1/likes')).resolves.toBeUndefined();
    stubFetch(() => json({ data: [1], meta: { count: 1 } }));
    await expect(api.get('api/chat-groups/1/messages', { raw: true })).resolves.toEqual({
      data: [1],
      meta: { count: 1 },
    });
  });

  it('no answer, or one cut short, is a network error with status 0; a cancelled request rejects with the abort error', async () => {
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
    const error = await failure(api.get('api/users'));
    expect([error.message, error.status, error.isNetwork, error.body]).toEqual([
      'Network error. Check your connection.',
      0,
      true,
      null,
    ]);

    // The head came, then the connection dropped in the body.
    const cut = new ReadableStream({
      start(controller) {
        controller.enqueue(new TextEncoder().encode('{"data":'));
        controller.error(new TypeError('terminated'));
      },
    });
    stubFetch(() => new Response(cut, { status: 201 }));
    expect((await failure(api.post('api/chat-groups/1/messages', { type: 'text' }))).status).toBe(0);

    const abort = new DOMException('The operation was aborted.', 'AbortError');
    vi.stubGlobal('fetch', () => Promise.reject(abort));
    await expect(api.get('api/users')).rejects.toBe(abort);
  });

  it('401 signs the member out before rejecting; the same with auth off does not', async () => {
    const signedOut = vi.fn();
    const unsubscribe = sessionStore.subscribe(signedOut);
    stubFetch(() => json({ message: 'Unauthenticated.' }, 401, 'Unauthorized'));
    const expired = await failure(api.get('api/users'));
    expect([expired.message, expired.status, expired.isUnauthorized]).toEqual([
      'Your session has expired. Please sign in again.',
      401,
      true,
    ]);
    expect(expired.body).toEqual({ message: 'Unauthenticated.' });
    expect(sessionStore.get()).toEqual({ token: null, email: null });
    expect(signedOut).toHaveBeenCalledTimes(1);

    sessionStore.signIn('secret-token', 'ann@example.com');
    const wrongCode = await failure(api.post('api/auth/swap-code-for-token', { code: '1' }, { auth: false }));
    expect(wrongCode.message).toBe('Unauthenticated.');
    expect(sessionStore.token()).toBe('secret-token');
    unsubscribe();
  });

  it.each([
    ['another account', 'bob-token', 'bob@example.com'],
    ['the same member again', 'new-token', 'ann@example.com'],
  ])('a late 401 for an earlier token leaves %s signed in since', async (_, token, email) => {
    let answer: (response: Response) => void = () => {};
    const sent = stubFetch(() => new Promise<Response>((resolve) => (answer = resolve)));
    const late = failure(api.get('api/users'));
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    sessionStore.signIn(token, email);
    answer(json({ message: 'Unauthenticated.' }, 401, 'Unauthorized'));
    expect((await late).status).toBe(401);
    expect(sessionStore.get()).toEqual({ token, email });
  });

  it('422 carries the field errors; the first text is what the member sees', async () => {
    stubFetch(() =>
      json(
        {
          message: 'The given data was invalid.',
          errors: { email: ['The email must be valid.', 'The email is taken.'], name: ['Name is required.'] },
        },
        422,
        'Unprocessable Content',
      ),
    );
    const error = await failure(api.patch('api/users', {}));
    expect(error.status).toBe(422);
    expect(error.message).toBe('The given data was invalid.');
    expect(error.firstError).toBe('The email must be valid.');
    expect(errorMessage(error)).toBe('The email must be valid.');

    stubFetch(() => json({ message: 'The given data was invalid.', errors: { email: [] } }, 422));
    expect((await failure(api.patch('api/users', {}))).firstError).toBe('The given data was invalid.');
  });

  it('500 with an HTML body gives the status and its text; a 2xx with success false fails too', async () => {
    stubFetch(() => new Response('<html>oops</html>', { status: 500, statusText: 'Internal Server Error' }));
    const error = await failure(api.get('api/users'));
    expect([error.message, error.status, error.body, error.errors]).toEqual([
      '500 Internal Server Error',
      500,
      null,
      null,
    ]);

    stubFetch(() => json({ success: false }));
    expect((await failure(api.get('api/users'))).message).toBe('Request failed');
    stubFetch(() => json({ success: false, message: 'Group is locked.' }));
    expect((await failure(api.get('api/users'))).message).toBe('Group is locked.');
  });

  it('an answer that fails its record is an unexpected response, but still counts as a sync', async () => {
    vi.useFakeTimers({ now: 5_000_000 });
    stubFetch(() => json({ data: { id: 'not a number' } }));
    const schema = z.object({ id: z.coerce.number() });
    const error = await failure(apiRequest('api/users', { schema }));
    vi.useRealTimers();
    expect([error.message, error.status, error.errors]).toEqual(['Unexpected response from server.', 200, null]);
    expect(error.body).toEqual({ data: { id: 'not a number' } });
    expect(getLastSync()).toBe(5_000_000);

    stubFetch(() => json({ data: { id: '42' } }));
    await expect(apiRequest('api/users', { schema })).resolves.toEqual({ id: 42 });
  });

  it('the token never appears in an error', async () => {
    stubFetch(() => json({ message: 'no' }, 403, 'Forbidden'));
    const error = await failure(api.get('api/users'));
    expect(JSON.stringify({ ...error, message: error.message, stack: error.stack })).not.toContain('secret-token');
  });
});

describe('errorMessage', () => {
  it.each([
    [new ApiError('Server says no', 400), undefined, 'Server says no'],
    [new ApiError('Invalid', 422, null, { name: [''], email: ['Bad email'] }), undefined, 'Invalid'],
    [new Error('Disk full'), undefined, 'Disk full'],
    [new Error(''), 'Could not save.', 'Could not save.'],
    ['Command x not found', undefined, 'Something went wrong.'],
    [null, 'Could not load.', 'Could not load.'],
  ])('%o gives %j', (error, fallback, text) => {
    expect(errorMessage(error, fallback)).toBe(text);
  });

  it('ApiError has its name and flags', () => {
    const error = new ApiError('x', 0);
    expect(error.name).toBe('ApiError');
    expect(error).toBeInstanceOf(Error);
    expect([error.isNetwork, error.isUnauthorized, error.body, error.errors]).toEqual([true, false, null, null]);
  });
});
