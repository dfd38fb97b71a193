// Web addresses in plain text: an optional http(s) scheme, an optional
// "www.", dot-separated labels ending in a label of at least two letters, an
// optional path and an optional query.

const LABEL = '[A-Za-z0-9-]';

/**
 * Applied globally. The leading guard lets a match start only where an
 * address can begin (not inside a label, nor just after "label."), unless a
 * scheme starts there. The leftmost matches are the same as without it, but
 * a long run of label characters is scanned once instead of once for every
 * position in it, which keeps the search linear in the length of the text.
 */
export const LINK_PATTERN = new RegExp(
  `(?:(?<!${LABEL}|${LABEL}\\.)|(?=https?://))` +
    `(?:https?://)?(?:www\\.)?(?:${LABEL}+\\.)+[A-Za-z]{2,}(?:/[^?\\s<]*)?(?:\\?[^\\s<]*)?`,
  'g',
);

export function normalizeLink(text: string): string {
  return /^https?:\/\//i.test(text) ? text : `https://${text}`;
}

export type LinkPiece = { kind: 'text'; text: string } | { kind: 'link'; text: string };

/** The text cut into plain runs and the addresses found in it, in order. */
export function splitLinks(text: string): LinkPiece[] {
  const pieces: LinkPiece[] = [];
  let end = 0;
  for (const match of text.matchAll(LINK_PATTERN)) {
    if (match.index > end) pieces.push({ kind: 'text', text: text.slice(end, match.index) });
    pieces.push({ kind: 'link', text: match[0] });
    end = match.index + match[0].length;
  }
  if (end < text.length) pieces.push({ kind: 'text', text: text.slice(end) });
  return pieces;
}
