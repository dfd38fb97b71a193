// Events between the page and the shell. The shell delivers each event once per
// registered listener through `window.__BRINDLEMOOR_IPC__.dispatch`, naming the
// listener by the id that `plugin:event|listen` answered.
import { invoke } from './core';
import type { UnlistenFn } from './owned';

export type { UnlistenFn } from './owned';

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: ShellEvent<T>) => void;

/** Names of the events the shell sends. */
export const SHELL_EVENTS = {
  quitRequested: 'quit-requested',
  openChat: 'open-chat',
  pauseAlerts: 'pause-alerts',
  deepLink: 'deep-link://new-url',
} as const;

interface Registration {
  event: string;
  handler: EventCallback<unknown>;
}

const registrations = new Map<number, Registration>();

// The shell may deliver to a new listener before the page has read its id from
// the listen answer. While a listen for an event is in flight, messages for
// unknown ids of that event are held and handed over once the id is known.
const listensInFlight = new Map<string, number>();
const held: ShellEvent<unknown>[] = [];
const MAX_HELD = 256;

function report(error: unknown) {
  // A failing handler must not keep the other listeners from their events.
  queueMicrotask(() => {
    throw error;
  });
}

function deliver(message: ShellEvent<unknown>) {
  const registration = registrations.get(message.id);
  if (!registration) {
    if ((listensInFlight.get(message.event) ?? 0) > 0 && held.length < MAX_HELD) held.push(message);
    return;
  }
  if (registration.event !== message.event) return;
  try {
    registration.handler(message);
  } catch (error) {
    report(error);
  }
}

function parse(message: unknown): ShellEvent<unknown> | null {
  let value: unknown = message;
  if (typeof message === 'string') {
    try {
      value = JSON.parse(message);
    } catch {
      return null;
    }
  }
  if (typeof value !== 'object' || value === null) return null;
  const { event, id, payload } = value as Record<string, unknown>;
  if (typeof event !== 'string' || typeof id !== 'number') return null;
  return { event, id, payload: payload ?? null };
}

function installDispatch() {
  if (typeof window === 'undefined') return;
  // Configurable so that a fresh copy of this module (reloaded during
  // development) takes over delivery instead of leaving it with the old one.
  Object.defineProperty(window, '__BRINDLEMOOR_IPC__', {
    value: Object.freeze({
      dispatch(message: string) {
        const parsed = parse(message);
        if (parsed) deliver(parsed);
      },
    }),
    configurable: true,
    enumerable: false,
    writable: false,
  });
}

installDispatch();

function changeInFlight(event: string, delta: number) {
  const count = (listensInFlight.get(event) ?? 0) + delta;
  if (count > 0) {
    listensInFlight.set(event, count);
    return;
  }
  listensInFlight.delete(event);
  // No listen of this event is pending any more: what is still held has no owner.
  for (let i = held.length - 1; i >= 0; i--) if (held[i]?.event === event) held.splice(i, 1);
}

/** Removes a listener on both sides. The page stops delivering at once. */
export async function unlisten(event: string, eventId: number): Promise<void> {
  registrations.delete(eventId);
  await invoke('plugin:event|unlisten', { event, eventId });
}

/** Listens to an event from any target; resolves to the function that stops it. */
export async function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  changeInFlight(event, 1);
  let id: number;
  try {
    id = await invoke<number>('plugin:event|listen', { event });
    if (typeof id !== 'number') throw `plugin:event|listen answered no listener id`;
    registrations.set(id, { event, handler: handler as EventCallback<unknown> });
    const early = held.filter((message) => message.id === id);
    for (const message of early) held.splice(held.indexOf(message), 1);
    for (const message of early) deliver(message);
  } finally {
    changeInFlight(event, -1);
  }
  const eventId = id;
  let done = false;
  return () => {
    if (done) return;
    done = true;
    unlisten(event, eventId).catch(() => {
      // The page no longer delivers to it; a shell that cannot remove it only
      // sends events that are dropped here.
    });
  };
}

/** Listens for the next occurrence only. */
export async function once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  let stop: UnlistenFn | null = null;
  let fired = false;
  const unlistenFn = await listen<T>(event, (message) => {
    if (fired) return;
    fired = true;
    stop?.();
    handler(message);
  });
  stop = unlistenFn;
  if (fired) unlistenFn();
  return unlistenFn;
}

/** Sends an event to every listener of that name, the page's own included. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload: payload ?? null });
}
