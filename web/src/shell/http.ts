// A fetch carried out by the shell's HTTP client, for addresses the page's own
// fetch cannot reach from the app origin. The answer is a standard Response
// whose body is read from the shell chunk by chunk.
import { invoke, ownBytes, streamFromPull } from './core';

interface FetchSendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  bodyRid: number;
}

// Statuses whose Response may not carry a body.
const NULL_BODY = new Set([101, 103, 204, 205, 304]);

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

async function bodyBytes(body: BodyInit | null | undefined): Promise<Uint8Array | null> {
  if (body === null || body === undefined) return null;
  if (typeof body === 'string') return ownBytes(new TextEncoder().encode(body));
  if (body instanceof URLSearchParams) return ownBytes(new TextEncoder().encode(body.toString()));
  if (body instanceof Blob) return ownBytes(await body.arrayBuffer());
  if (ArrayBuffer.isView(body) || Object.prototype.toString.call(body) === '[object ArrayBuffer]') {
    return ownBytes(body as ArrayBuffer | ArrayBufferView);
  }
  throw new TypeError('this request body kind is not supported by the shell fetch');
}

export async function fetch(input: string | URL, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? null;
  if (signal?.aborted) throw abortError();

  const headers = new Headers(init.headers);
  if (typeof init.body === 'string' && !headers.has('Content-Type')) {
    headers.set('Content-Type', 'text/plain;charset=UTF-8');
  }
  const request = {
    method: (init.method ?? 'GET').toUpperCase(),
    url: String(input),
    headers: [...headers.entries()],
  };
  const bytes = await bodyBytes(init.body);
  const rid = await (bytes
    ? invoke<number>('plugin:http|fetch', bytes, { args: request })
    : invoke<number>('plugin:http|fetch', request));

  const onAbort = () => {
    invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
  };
  signal?.addEventListener('abort', onAbort, { once: true });
  let answer: FetchSendAnswer;
  try {
    const sent = invoke<FetchSendAnswer>('plugin:http|fetch_send', { rid });
    answer = await (signal
      ? Promise.race([
          sent,
          new Promise<never>((_, reject) => {
            if (signal.aborted) reject(abortError());
            signal.addEventListener('abort', () => reject(abortError()), { once: true });
          }),
        ])
      : sent);
  } finally {
    signal?.removeEventListener('abort', onAbort);
  }

  const bodyRid = answer.bodyRid;
  const cancelBody = () => invoke('plugin:http|fetch_cancel_body', { rid: bodyRid });
  let body: ReadableStream<Uint8Array> | null = null;
  if (NULL_BODY.has(answer.status)) {
    cancelBody().catch(() => {});
  } else {
    body = streamFromPull(async () => {
      if (signal?.aborted) throw abortError();
      const chunk = await invoke<Uint8Array | null>('plugin:http|fetch_read_body', { rid: bodyRid });
      return ArrayBuffer.isView(chunk) ? chunk : null;
    }, cancelBody);
    signal?.addEventListener('abort', () => void cancelBody().catch(() => {}), { once: true });
  }

  const response = new Response(body, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, 'url', { value: answer.url });
  return response;
}
