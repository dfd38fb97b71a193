// Desktop alerts for chat are a preference of this computer, not of the
// account: they survive sign-out and live in this web view's local storage.
import { useSyncExternalStore } from 'react';
import { readKey, writeKey } from '../foundation/local-storage';
import type { NotificationLevel } from '../foundation/schemas';

export interface AlertPrefs {
  enabled: boolean;
  mode: 'all' | 'mentions';
  mutedGroups: number[];
  pausedUntil: number | null;
  hidePreviews: boolean;
}

export const ALERT_PREFS_KEY = 'tv.alerts';
const HOUR_MS = 3_600_000;

export const DEFAULT_ALERT_PREFS: Readonly<AlertPrefs> = Object.freeze({
  enabled: true,
  mode: 'all',
  mutedGroups: [],
  pausedUntil: null,
  hidePreviews: false,
});

function defaults(): AlertPrefs {
  return { ...DEFAULT_ALERT_PREFS, mutedGroups: [] };
}

/** Each field falls back on its own, so one damaged field does not reset the others. */
export function loadAlertPrefs(): AlertPrefs {
  const text = readKey(ALERT_PREFS_KEY);
  if (text === null) return defaults();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return defaults();
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return defaults();
  const fields = stored as Record<string, unknown>;
  return {
    enabled: fields.enabled !== false,
    mode: fields.mode === 'mentions' ? 'mentions' : 'all',
    mutedGroups: Array.isArray(fields.mutedGroups)
      ? fields.mutedGroups.filter((id): id is number => typeof id === 'number' && Number.isFinite(id))
      : [],
    pausedUntil: typeof fields.pausedUntil === 'number' && Number.isFinite(fields.pausedUntil) ? fields.pausedUntil : null,
    hidePreviews: fields.hidePreviews === true,
  };
}

let current: AlertPrefs = loadAlertPrefs();
const listeners = new Set<() => void>();

export function saveAlertPrefs(prefs: AlertPrefs): void {
  current = prefs;
  writeKey(ALERT_PREFS_KEY, JSON.stringify(prefs));
  for (const listener of [...listeners]) listener();
}

export const alertPrefsStore = {
  get(): AlertPrefs {
    return current;
  },
  set(changes: Partial<AlertPrefs>): void {
    saveAlertPrefs({ ...current, ...changes });
  },
  toggleMute(groupId: number): void {
    const muted = current.mutedGroups.includes(groupId);
    saveAlertPrefs({
      ...current,
      mutedGroups: muted ? current.mutedGroups.filter((id) => id !== groupId) : [...current.mutedGroups, groupId],
    });
  },
  /** Hours of 0 or less resume alerts. */
  pause(hours: number): void {
    saveAlertPrefs({ ...current, pausedUntil: hours > 0 ? Date.now() + hours * HOUR_MS : null });
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
};

/** A pause that has run out stays stored; it simply stops counting. */
export function alertsPaused(prefs: AlertPrefs = current, now: number = Date.now()): boolean {
  return prefs.pausedUntil !== null && prefs.pausedUntil > now;
}

export function useAlertPrefs(): AlertPrefs {
  return useSyncExternalStore(alertPrefsStore.subscribe, alertPrefsStore.get, alertPrefsStore.get);
}

export interface AlertCandidate {
  groupId: number;
  content: string | null | undefined;
  myId: number | null;
  /** The group's level on the service; missing when the group is not in the loaded list. */
  level?: NotificationLevel | null;
}

export function shouldAlert(
  { groupId, content, myId, level }: AlertCandidate,
  prefs: AlertPrefs = current,
): boolean {
  if (!prefs.enabled) return false;
  if (alertsPaused(prefs)) return false;
  if (level === 'none') return false;
  if (prefs.mutedGroups.includes(groupId)) return false;
  // The start of the member's own token: "@[12:" does not contain "@[1:".
  const mentioned = myId !== null && (content ?? '').includes(`@[${myId}:`);
  if (level === 'mentions' || prefs.mode === 'mentions') return mentioned;
  return true;
}
