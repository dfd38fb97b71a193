// A stand-in for the desktop shell's side of the channel, for unit tests: it
// answers `fetch("ipc://localhost/<command>")` as the shell does and delivers
// events through `window.__BRINDLEMOOR_IPC__.dispatch` with JSON text.
import { vi } from 'vitest';
import { ownBytes } from '../core';

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown> | null;
  bytes: Uint8Array | null;
  extra: Record<string, unknown> | null;
}

export type CommandHandler = (call: ShellCall) => unknown;

export interface FakeShell {
  calls: ShellCall[];
  /** Replaces or adds the answer of one command; throwing a string fails it with that text. */
  handle(cmd: string, handler: CommandHandler): void;
  /** Sends an event to every listener registered for it, as the shell would. */
  fire(event: string, payload: unknown): void;
  /** Sends an event to one listener id (for races and stale ids). */
  fireTo(event: string, id: number, payload: unknown): void;
  listenerIds(event: string): number[];
  commands(cmd: string): ShellCall[];
}

const IPC_BASE = 'ipc://localhost/';

function answer(value: unknown): Response {
  if (ArrayBuffer.isView(value)) {
    return new Response(ownBytes(value), {
      status: 200,
      headers: { 'Content-Type': 'application/octet-stream' },
    });
  }
  return new Response(JSON.stringify(value ?? null), {
    status: 200,
    headers: { 'Content-Type': 'application/json' },
  });
}

function failure(text: string): Response {
  return new Response(text, { status: 400, headers: { 'Content-Type': 'text/plain; charset=utf-8' } });
}

/** Installs the shell global and the channel; `vi.unstubAllGlobals` removes them. */
export function installFakeShell(os = 'linux'): FakeShell {
  const calls: ShellCall[] = [];
  const listeners = new Map<number, string>();
  let nextId = 1;

  const dispatch = (event: string, id: number, payload: unknown) => {
    const ipc = window.__BRINDLEMOOR_IPC__;
    if (!ipc) throw new Error('the page installed no event dispatcher');
    ipc.dispatch(JSON.stringify({ event, id, payload }));
  };

  const handlers = new Map<string, CommandHandler>([
    ['sync_tray', () => null],
    ['set_sends_pending', () => null],
    ['set_appearance', () => null],
    ['set_taskbar_badge', () => null],
    ['quit_app', () => null],
    [
      'plugin:event|listen',
      ({ args }) => {
        const id = nextId++;
        listeners.set(id, String(args?.event));
        return id;
      },
    ],
    [
      'plugin:event|unlisten',
      ({ args }) => {
        listeners.delete(Number(args?.eventId));
        return null;
      },
    ],
    [
      'plugin:event|emit',
      ({ args }) => {
        for (const [id, event] of listeners) if (event === args?.event) dispatch(event, id, args?.payload);
        return null;
      },
    ],
  ]);

  const realFetch = globalThis.fetch;
  const fakeFetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const url = String(input instanceof Request ? input.url : input);
    if (!url.startsWith(IPC_BASE)) return realFetch(input, init);
    const cmd = decodeURIComponent(url.slice(IPC_BASE.length));
    const headers = new Headers(init.headers);
    const raw = new Uint8Array(await new Response(init.body ?? null).arrayBuffer());
    const isBytes = headers.get('Content-Type') === 'application/octet-stream';
    const extraHeader = headers.get('Brindlemoor-Args');
    const call: ShellCall = {
      cmd,
      args: isBytes ? null : (JSON.parse(new TextDecoder().decode(raw)) as Record<string, unknown>),
      bytes: isBytes ? raw : null,
      extra: extraHeader ? (JSON.parse(decodeURIComponent(extraHeader)) as Record<string, unknown>) : null,
    };
    calls.push(call);
    const handler = handlers.get(cmd);
    if (!handler) {
      return failure(cmd.startsWith('plugin:') ? `Command ${cmd} not allowed by ACL` : `Command ${cmd} not found`);
    }
    try {
      return answer(await handler(call));
    } catch (error) {
      if (typeof error === 'string') return failure(error);
      throw error;
    }
  };

  vi.stubGlobal('__BRINDLEMOOR_SHELL__', Object.freeze({ os, ipc: IPC_BASE }));
  vi.stubGlobal('fetch', vi.fn(fakeFetch));

  return {
    calls,
    handle(cmd, handler) {
      handlers.set(cmd, handler);
    },
    fire(event, payload) {
      for (const [id, name] of listeners) if (name === event) dispatch(event, id, payload);
    },
    fireTo(event, id, payload) {
      dispatch(event, id, payload);
    },
    listenerIds(event) {
      return [...listeners].filter(([, name]) => name === event).map(([id]) => id);
    },
    commands(cmd) {
      return calls.filter((call) => call.cmd === cmd);
    },
  };
}
