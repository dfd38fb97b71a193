// The mention being typed before the caret, and putting a picked member in its place.
import type { MentionRef } from '../../foundation/mentions';

/**
 * At the start or after white space: an at sign and up to three runs of name
 * characters, each possibly empty, separated by single blanks.
 */
const MENTION_QUERY = /(?:^|\s)@([A-Za-z0-9_.'-]*(?: [A-Za-z0-9_.'-]*){0,2})$/;

/** The query after the at sign when the text before the caret ends in a mention being typed, else null. */
export function mentionQuery(beforeCaret: string): string | null {
  const match = MENTION_QUERY.exec(beforeCaret);
  return match ? match[1]! : null;
}

/** How a picked member shows in the text after the at sign. */
export function mentionText(member: MentionRef): string {
  return member.name || `Member ${member.id}`;
}

/**
 * The text with the at sign and query before the caret replaced by the
 * member's at-sign form and a blank; the caret goes right after the blank,
 * and `at` is where the inserted at sign stands.
 */
export function insertMention(text: string, caret: number, member: MentionRef): { text: string; caret: number; at: number } {
  const before = text.slice(0, caret);
  const query = mentionQuery(before);
  const kept = query === null ? before : before.slice(0, before.length - query.length - 1);
  const inserted = `@${mentionText(member)} `;
  return { text: kept + inserted + text.slice(caret), caret: kept.length + inserted.length, at: kept.length };
}
