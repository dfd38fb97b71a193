// The members the signed-in account has blocked. Realtime events wait in the
// gate until this list has loaded once (or has failed often enough), so a
// blocked member's messages do not flash up before they can be recognised.
import { fetchBlocks } from '../foundation/moderation-api';
import { sessionStore } from '../foundation/session';
import { realtimeGate } from './gate';

export const BLOCK_LOAD_MAX_FAILURES = 3;
export const BLOCK_LIST_MAX_PAGES = 1_000;
const RETRY_BASE_MS = 2_000;
const RETRY_MAX_MS = 60_000;

type Listener = (ids: ReadonlySet<number>) => void;

export const blockedUserIds = new Set<number>();

let loading = false;
let loaded = false;
let failures = 0;
let retryTimer: ReturnType<typeof setTimeout> | null = null;
const listeners = new Set<Listener>();

function signedInEmail(): string | null {
  const { token, email } = sessionStore.get();
  return token ? (email ?? '').toLowerCase() : null;
}

// The list starts out as the stored account's (empty, not loaded), so events
// queued before its first load are kept for it.
let owner: string | null = signedInEmail();

function cancelRetry(): void {
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
}

/** The wait before the next try after this many failures in a row: 2 s, 4 s, 8 s … at most 60 s. */
export function blockRetryDelay(failureCount: number): number {
  return Math.min(RETRY_MAX_MS, RETRY_BASE_MS * 2 ** (failureCount - 1));
}

export function isBlocked(userId: number | null | undefined): boolean {
  return userId !== null && userId !== undefined && blockedUserIds.has(userId);
}

export function setBlocked(userId: number, blocked: boolean): void {
  if (blocked) blockedUserIds.add(userId);
  else blockedUserIds.delete(userId);
}

export function onBlockListLoaded(fn: Listener): () => void {
  listeners.add(fn);
  return () => {
    listeners.delete(fn);
  };
}

export function resetBlockList(email: string | null): void {
  owner = email;
  blockedUserIds.clear();
  loading = false;
  loaded = false;
  failures = 0;
  cancelRetry();
  realtimeGate.close();
}

export async function loadBlockList(): Promise<void> {
  const email = signedInEmail();
  if (email === null || loading || (loaded && owner === email)) return;
  if (owner !== email) resetBlockList(email);
  loading = true;
  cancelRetry();
  const stillSame = () => signedInEmail() === email && owner === email;
  try {
    const ids: number[] = [];
    let lastPage = 1;
    for (let page = 1; page <= lastPage && page <= BLOCK_LIST_MAX_PAGES; page++) {
      const answer = await fetchBlocks(page);
      if (!stillSame()) return;
      for (const block of answer.data) ids.push(block.blocked_user_id);
      lastPage = answer.last_page;
    }
    for (const id of ids) blockedUserIds.add(id);
    loaded = true;
    failures = 0;
    realtimeGate.open();
    for (const listener of [...listeners]) {
      try {
        listener(blockedUserIds);
      } catch {
        // A listener's fault is its own.
      }
    }
  } catch {
    if (!stillSame()) return;
    failures += 1;
    if (failures >= BLOCK_LOAD_MAX_FAILURES) realtimeGate.open();
    retryTimer = setTimeout(() => {
      retryTimer = null;
      void loadBlockList();
    }, blockRetryDelay(failures));
  } finally {
    if (stillSame()) loading = false;
  }
}

// A different account (or none) starts from an empty list and a closed gate.
sessionStore.subscribe(() => {
  const email = signedInEmail();
  if (email !== owner) resetBlockList(email);
});
