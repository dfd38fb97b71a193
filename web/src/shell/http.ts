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
  // The listener is in place before the first call to the shell: an abort
  // while the body is read or the transfer is being started cancels it as soon
  // as its id is known. Until the answer's head arrives, an abort cancels the
  // request; afterwards it cancels the body. Either way the caller sees the
  // abort error.
  let aborted: (error: DOMException) => void = () => {};
  const abortedPromise = new Promise<never>((_, reject) => (aborted = reject));
  abortedPromise.catch(() => {});
  let rid: number | null = null;
  let bodyRid: number | null = null;
  const cancelBody = (id: number) => invoke('plugin:http|fetch_cancel_body', { rid: id });
  const cancelRequest = (id: number) => invoke('plugin:http|fetch_cancel', { rid: id }).catch(() => {});
  const onAbort = () => {
    aborted(abortError());
    if (rid === null) return;
    const cancel = bodyRid === null ? cancelRequest(rid) : cancelBody(bodyRid);
    cancel.catch(() => {});
  };
  signal?.addEventListener('abort', onAbort, { once: true });
  const stopWatching = () => signal?.removeEventListener('abort', onAbort);

  let answer: FetchSendAnswer;
  try {
    const bytes = await Promise.race([bodyBytes(init.body), abortedPromise]);
    const started = bytes
      ? invoke<number>('plugin:http|fetch', bytes, { args: request })
      : invoke<number>('plugin:http|fetch', request);
    const id = await started;
    rid = id;
    // Aborted while the shell was starting it: the transfer is cancelled, not left to run.
    if (signal?.aborted) {
      void cancelRequest(id);
      throw abortError();
    }
    answer = await Promise.race([invoke<FetchSendAnswer>('plugin:http|fetch_send', { rid: id }), abortedPromise]);
  } catch (error) {
    stopWatching();
    throw error;
  }
  const id = answer.bodyRid;
  bodyRid = id;

  let body: ReadableStream<Uint8Array> | null = null;
  if (NULL_BODY.has(answer.status)) {
    stopWatching();
    cancelBody(id).catch(() => {});
  } else {
    body = streamFromPull(
      async () => {
        if (signal?.aborted) throw abortError();
        const chunk = await Promise.race([
          invoke<Uint8Array | null>('plugin:http|fetch_read_body', { rid: id }),
          abortedPromise,
        ]);
        if (!ArrayBuffer.isView(chunk)) {
          stopWatching();
          return null;
        }
        return chunk;
      },
      () => {
        stopWatching();
        return cancelBody(id);
      },
    );
  }

  const response = new Response(body, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, 'url', { value: answer.url });
  return response;
}
