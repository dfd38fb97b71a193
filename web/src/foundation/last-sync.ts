// When the last successful authenticated request happened. Memory is always
// current; storage is written at most every 30 s, as it changes per request.
import { readKey, writeKey } from './local-storage';

const LAST_SYNC_KEY = 'tv.lastSync';
const WRITE_INTERVAL_MS = 30_000;

function storedLastSync(): number | null {
  const stored = Number(readKey(LAST_SYNC_KEY));
  return stored > 0 ? stored : null;
}

let lastSync: number | null = storedLastSync();
let lastWrite = 0;

export function markSynced(): void {
  const now = Date.now();
  lastSync = now;
  if (now - lastWrite >= WRITE_INTERVAL_MS) {
    lastWrite = now;
    writeKey(LAST_SYNC_KEY, String(now));
  }
}

export function getLastSync(): number | null {
  return lastSync;
}

export function clearLastSync(): void {
  lastSync = null;
  lastWrite = 0;
  writeKey(LAST_SYNC_KEY, null);
}
