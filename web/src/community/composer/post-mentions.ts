// Mentions while writing a post or a comment: which query the text before the
// caret opens, and what picking a member writes.

// "@" at the start or after white space, then up to three runs of name
// characters separated by single blanks, reaching the caret.
const MENTION_QUERY = /(?:^|\s)@([A-Za-z0-9_.'-]*(?: [A-Za-z0-9_.'-]*){0,2})$/;

/** The open mention query, or null when the caret is not in one. */
export function postMentionQuery(textBeforeCaret: string): string | null {
  const match = MENTION_QUERY.exec(textBeforeCaret);
  return match ? match[1]! : null;
}

export interface MentionInsert {
  text: string;
  caret: number;
  /** Where the inserted "@" stands. */
  at: number;
}

/** The text with "@" and the query before the caret replaced by "@" + label and one blank. */
export function insertMention(text: string, caret: number, query: string, label: string): MentionInsert {
  const start = caret - query.length - 1;
  const inserted = `@${label} `;
  return { text: text.slice(0, start) + inserted + text.slice(caret), caret: start + inserted.length, at: start };
}
