// The in-chat search over every loaded message (not only the rendered ones).
import { stripMentionMarkup } from '../../foundation/mentions';
import type { Message } from '../../foundation/schemas';

/** Ids of the matching messages, oldest first; deleted messages never match. */
export function searchMatches(messages: readonly Message[], text: string): number[] {
  const needle = text.trim().toLowerCase();
  if (needle === '') return [];
  const matches: number[] = [];
  for (const m of messages) {
    if (m.is_deleted) continue;
    const content = stripMentionMarkup(m.content).toLowerCase();
    const transcript = (m.transcript ?? '').toLowerCase();
    if (content.includes(needle) || transcript.includes(needle)) matches.push(m.id);
  }
  return matches;
}

/** Index i wrapped into the matches, so both ends go round. */
export function wrapIndex(index: number, count: number): number {
  if (count <= 0) return 0;
  return ((index % count) + count) % count;
}

/** The counter: the newest match reads 1. */
export function matchCounter(text: string, count: number, index: number): string {
  if (text.trim() === '') return '';
  if (count === 0) return 'No matches';
  return `${count - index} of ${count}`;
}

/**
 * The index of the current match (`currentId`, at `index` until now) once the
 * matches changed underneath it (older messages loaded): the same message
 * stays current. When it no longer matches, the index is kept within the new list.
 */
export function keepCurrentMatch(currentId: number | undefined, index: number, next: readonly number[]): number {
  if (next.length === 0) return 0;
  const at = currentId === undefined ? -1 : next.indexOf(currentId);
  return at >= 0 ? at : Math.min(Math.max(0, index), next.length - 1);
}
