// Command invocation over the shell's "ipc" scheme. Every failure reaches the
// caller as a plain string: the shell's own failure text when it refused or
// failed the command, otherwise a short description of what went wrong here.
import { ipcBase } from './detect';

export type InvokeArgs = Record<string, unknown>;
export type InvokeBytes = Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Named values that travel beside a bytes payload. */
  args?: InvokeArgs;
}

// Typed arrays may come from another realm (a frame, a test environment), where
// `instanceof` fails: judge them by their tag instead.
function isArrayBuffer(value: unknown): value is ArrayBuffer {
  return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
}

function isBytes(payload: unknown): payload is InvokeBytes {
  return ArrayBuffer.isView(payload) || isArrayBuffer(payload);
}

/** The bytes as a Uint8Array of this realm, copied only when they come from another. */
export function ownBytes(bytes: InvokeBytes | ArrayBufferView): Uint8Array<ArrayBuffer> {
  if (bytes instanceof Uint8Array && bytes.buffer instanceof ArrayBuffer) return bytes as Uint8Array<ArrayBuffer>;
  const view = ArrayBuffer.isView(bytes)
    ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
    : new Uint8Array(bytes);
  const copy = new Uint8Array(view.byteLength);
  copy.set(view);
  return copy;
}

function describe(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error && error.message) return error.message;
  return String(error);
}

/**
 * Calls a shell command. JSON arguments go as a JSON body, bytes as the raw
 * body; the answer is the parsed JSON value, or a Uint8Array for a bytes answer.
 */
export async function invoke<T = unknown>(
  cmd: string,
  payload: InvokeArgs | InvokeBytes = {},
  options: InvokeOptions = {},
): Promise<T> {
  const headers: Record<string, string> = {};
  let body: BodyInit;
  if (isBytes(payload)) {
    headers['Content-Type'] = 'application/octet-stream';
    if (options.args) headers['Brindlemoor-Args'] = encodeURIComponent(JSON.stringify(options.args));
    body = ownBytes(payload);
  } else {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(payload);
  }

  let response: Response;
  try {
    response = await fetch(ipcBase() + encodeURIComponent(cmd), { method: 'POST', body, headers });
  } catch (error) {
    throw `ipc request for ${cmd} failed: ${describe(error)}`;
  }

  let answer: ArrayBuffer;
  try {
    answer = await response.arrayBuffer();
  } catch (error) {
    throw `ipc answer for ${cmd} could not be read: ${describe(error)}`;
  }

  if (response.status === 400) throw new TextDecoder().decode(answer);
  if (response.status !== 200) throw `ipc answer for ${cmd} had status ${response.status}`;

  const type = (response.headers.get('Content-Type') ?? '').toLowerCase();
  if (type.startsWith('application/octet-stream')) return new Uint8Array(answer) as T;
  const text = new TextDecoder().decode(answer);
  if (text === '') return null as T;
  try {
    return JSON.parse(text) as T;
  } catch {
    throw `ipc answer for ${cmd} is not JSON`;
  }
}

/**
 * A byte stream fed by repeated pulls from the shell (a response body read
 * chunk by chunk). `pull` yields the next chunk, or null at the end; `cancel`
 * runs when the reader gives up early.
 */
export function streamFromPull(
  pull: () => Promise<Uint8Array | null>,
  cancel?: () => Promise<unknown> | unknown,
): ReadableStream<Uint8Array> {
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      // An empty chunk is no answer to a pending read: keep pulling until
      // there are bytes or the end.
      for (;;) {
        let chunk: Uint8Array | null;
        try {
          chunk = await pull();
        } catch (error) {
          controller.error(error);
          return;
        }
        if (chunk === null) {
          controller.close();
          return;
        }
        if (chunk.byteLength > 0) {
          controller.enqueue(chunk);
          return;
        }
      }
    },
    async cancel() {
      try {
        await cancel?.();
      } catch {
        // The reader has already given up; a failed cancel changes nothing for it.
      }
    },
  });
}
