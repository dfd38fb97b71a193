// Who is typing in which group, for the conversation's typing line, and the
// throttle that keeps our own typing requests to one every few seconds.
import { useCallback, useSyncExternalStore } from 'react';
import { createStore } from '../foundation/store';
import { sendTyping } from './api';

export interface TypingEntry {
  id: number;
  name: string;
  until: number;
}

export const TYPING_TTL_MS = 5_000;
export const TYPING_SEND_INTERVAL_MS = 3_000;
// A timer that fires at once again and again would spin the page.
const MIN_TIMER_MS = 50;

const NO_ONE: readonly TypingEntry[] = Object.freeze([]);
const entries = createStore<ReadonlyMap<number, readonly TypingEntry[]>>(new Map());
const timers = new Map<number, ReturnType<typeof setTimeout>>();
const lastSent = new Map<number, number>();
function store(groupId: number, list: readonly TypingEntry[]): void {
  entries.set((current) => {
    const next = new Map(current);
    if (list.length === 0) next.delete(groupId);
    else next.set(groupId, list);
    return next;
  });
}

function schedule(groupId: number): void {
  const timer = timers.get(groupId);
  if (timer !== undefined) clearTimeout(timer);
  timers.delete(groupId);
  const list = entries.get().get(groupId);
  if (!list) return;
  const earliest = Math.min(...list.map((entry) => entry.until));
  const wait = Math.max(MIN_TIMER_MS, earliest - Date.now());
  timers.set(groupId, setTimeout(() => expire(groupId), wait));
}

function expire(groupId: number): void {
  timers.delete(groupId);
  const list = entries.get().get(groupId);
  if (!list) return;
  const now = Date.now();
  store(groupId, list.filter((entry) => entry.until > now));
  schedule(groupId);
}

export function setTyping(groupId: number, user: { id: number; name?: string | null }): void {
  const name = user.name ? user.name : 'Someone';
  const entry = { id: user.id, name, until: Date.now() + TYPING_TTL_MS };
  const list = entries.get().get(groupId) ?? NO_ONE;
  // In place, so the typing line keeps its order while people go on typing.
  const replaced = list.some((e) => e.id === user.id);
  store(groupId, replaced ? list.map((e) => (e.id === user.id ? entry : e)) : [...list, entry]);
  schedule(groupId);
}

export function clearTyping(groupId: number, userId: number): void {
  const list = entries.get().get(groupId);
  if (!list?.some((entry) => entry.id === userId)) return;
  store(groupId, list.filter((entry) => entry.id !== userId));
  schedule(groupId);
}

export function typingEntries(groupId: number): readonly TypingEntry[] {
  return entries.get().get(groupId) ?? NO_ONE;
}

export function useTyping(groupId: number): readonly TypingEntry[] {
  const read = useCallback(() => typingEntries(groupId), [groupId]);
  return useSyncExternalStore(entries.subscribe, read, read);
}

export function notifyTyping(groupId: number, now = Date.now()): void {
  const last = lastSent.get(groupId);
  if (last !== undefined && now - last < TYPING_SEND_INTERVAL_MS) return;
  lastSent.set(groupId, now);
  sendTyping(groupId).catch(() => {
    // Typing is a courtesy; the next allowed request tries again.
  });
}
