// Mention markup: inside stored message, post and comment texts a member is
// mentioned as "@[" id ":" name "]"; composers show it as "@" name.

/** Global: use it with matchAll or replace, which do not share its position between callers. */
export const MENTION_PATTERN = /@\[(\d+):([^\]]+)\]/g;

export type MentionSegment = { kind: 'text'; text: string } | { kind: 'mention'; userId: number; name: string };

export interface MentionRef {
  id: number;
  name: string | null;
}

export function parseMentions(text: string): MentionSegment[] {
  const segments: MentionSegment[] = [];
  let end = 0;
  for (const match of text.matchAll(MENTION_PATTERN)) {
    if (match.index > end) segments.push({ kind: 'text', text: text.slice(end, match.index) });
    segments.push({ kind: 'mention', userId: Number(match[1]), name: match[2]! });
    end = match.index + match[0].length;
  }
  if (end < text.length) segments.push({ kind: 'text', text: text.slice(end) });
  return segments;
}

export function stripMentionMarkup(text: string | null | undefined): string {
  return (text ?? '').replace(MENTION_PATTERN, (_token, _id: string, name: string) => `@${name}`);
}

/** The name goes in unchanged: a "]" in it ends the name when the token is read back. */
export function mentionToken(userId: number, name: string): string {
  return `@[${userId}:${name}]`;
}

export function decodeMentions(content: string | null | undefined): { text: string; mentions: MentionRef[] } {
  const stored = content ?? '';
  const mentions: MentionRef[] = [];
  const seen = new Set<number>();
  for (const match of stored.matchAll(MENTION_PATTERN)) {
    const id = Number(match[1]);
    if (seen.has(id)) continue;
    seen.add(id);
    mentions.push({ id, name: match[2]! });
  }
  return { text: stripMentionMarkup(stored), mentions };
}

/** An empty name counts as none: "@" alone would turn every at sign of the text into this mention. */
export function mentionLabel(mention: MentionRef): string {
  return mention.name || `Member ${mention.id}`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * Longest names first: when one mentioned name begins with another ("Anna"
 * and "Ann"), the longer is replaced before the shorter can match inside it.
 * A name is only replaced where it ends: "@Annabel" typed by hand stays as it
 * is rather than becoming Ann's mention followed by "abel".
 */
export function encodeMentions(text: string, mentions: readonly MentionRef[]): string {
  const ordered = [...mentions].sort((a, b) => (b.name?.length ?? 0) - (a.name?.length ?? 0));
  let encoded = text;
  for (const mention of ordered) {
    const label = mentionLabel(mention);
    const token = mentionToken(mention.id, label);
    const pattern = new RegExp(`@${escapeRegExp(label)}(?![\\p{L}\\p{M}\\p{N}_])`, 'gu');
    encoded = encoded.replace(pattern, () => token);
  }
  return encoded.trim();
}
