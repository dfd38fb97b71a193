// Unsent texts per account, kept in local storage under the member's address
// so that a composer shows what was typed before a reload.
import { isRecord } from './is-record';
import { readKey, writeKey } from './local-storage';
import type { MentionRef } from './mentions';
import { sessionStore } from './session';

export const DRAFTS_PREFIX = 'tv.drafts.';

export interface Draft {
  text: string;
  mentions: MentionRef[];
  /** A post topic id (the new post only), or null. */
  category: number | null;
}

type DraftMap = Record<string, Draft>;

export function draftsStorageKey(): string | null {
  const { token, email } = sessionStore.get();
  return token && email ? DRAFTS_PREFIX + email.toLowerCase() : null;
}

export function readDrafts(): DraftMap {
  const key = draftsStorageKey();
  const text = key === null ? null : readKey(key);
  if (text === null) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    return isRecord(parsed) ? (parsed as DraftMap) : {};
  } catch {
    return {};
  }
}

export function getDraft(draftKey: string): Draft | null {
  const drafts = readDrafts();
  const entry: unknown = Object.hasOwn(drafts, draftKey) ? drafts[draftKey] : undefined;
  if (!isRecord(entry) || typeof entry.text !== 'string') return null;
  return {
    text: entry.text,
    mentions: Array.isArray(entry.mentions) ? (entry.mentions as MentionRef[]) : [],
    category: (entry.category as number | null | undefined) ?? null,
  };
}

export function setDraft(draftKey: string, draft: Draft | null): void {
  const key = draftsStorageKey();
  if (key === null) return;
  const drafts = readDrafts();
  if (!draft || (draft.text.trim() === '' && draft.category == null)) delete drafts[draftKey];
  else drafts[draftKey] = draft;
  writeKey(key, Object.keys(drafts).length === 0 ? null : JSON.stringify(drafts));
}

/** Every account's drafts (sign-out clean-up). */
export function clearAllDrafts(): void {
  try {
    const storage = globalThis.localStorage;
    for (let index = storage.length - 1; index >= 0; index--) {
      const key = storage.key(index);
      if (key?.startsWith(DRAFTS_PREFIX)) storage.removeItem(key);
    }
  } catch {
    // Storage unavailable: there is nothing to clear.
  }
}
