// Mention markup: inside stored message, post and comment texts a member is
// mentioned as "@[" id ":" name "]"; composers show it as "@" name.

/** Global: use it with matchAll or replace, which do not share its position between callers. */
export const MENTION_PATTERN = /@\[(\d+):([^\]]+)\]/g;

export type MentionSegment = { kind: 'text'; text: string } | { kind: 'mention'; userId: number; name: string };

export interface MentionRef {
  id: number;
  name: string | null;
  /**
   * Where in the editable text the member was picked (or stood as a token): the offsets of
   * those at signs. A mention stands there whatever follows it ("@Ann2", "@田中さん").
   * Absent in drafts kept before it existed.
   */
  at?: number[];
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
  const byId = new Map<number, MentionRef>();
  let text = '';
  let end = 0;
  for (const match of stored.matchAll(MENTION_PATTERN)) {
    const id = Number(match[1]);
    const name = match[2]!;
    text += stored.slice(end, match.index);
    end = match.index + match[0].length;
    const known = byId.get(id);
    // A token under another name than the member's first is that name's text, found by its at sign as typed.
    if (!known) byId.set(id, { id, name, at: [text.length] });
    else if (known.name === name) known.at!.push(text.length);
    text += `@${name}`;
  }
  text += stored.slice(end);
  return { text, mentions: [...byId.values()] };
}

/** An empty name counts as none: "@" alone would turn every at sign of the text into this mention. */
export function mentionLabel(mention: MentionRef): string {
  return mention.name || `Member ${mention.id}`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

interface Span {
  start: number;
  end: number;
  mention: MentionRef;
}

/** The stretches of the text that become tokens, in text order, none overlapping. */
function mentionSpans(text: string, mentions: readonly MentionRef[]): Span[] {
  // Longest names first: when one mentioned name begins with another ("Anna" and
  // "Ann"), the longer claims its stretch before the shorter can match inside it.
  const ordered = [...mentions].sort((a, b) => (b.name?.length ?? 0) - (a.name?.length ?? 0));
  const spans: Span[] = [];
  const claim = (start: number, mention: MentionRef) => {
    const end = start + mentionLabel(mention).length + 1;
    if (spans.some((span) => start < span.end && span.start < end)) return;
    spans.push({ start, end, mention });
  };
  // Where a member was picked, the mention stands whatever follows it.
  for (const mention of ordered) {
    const form = `@${mentionLabel(mention)}`;
    for (const start of pickedAt(mention)) if (text.startsWith(form, start)) claim(start, mention);
  }
  // Elsewhere only where the name ends: "@Annabel" typed by hand stays as it is
  // rather than becoming Ann's mention followed by "abel".
  for (const mention of ordered) {
    const pattern = new RegExp(`@${escapeRegExp(mentionLabel(mention))}(?![\\p{L}\\p{M}\\p{N}_])`, 'gu');
    for (const match of text.matchAll(pattern)) claim(match.index, mention);
  }
  return spans.sort((a, b) => a.start - b.start);
}

// Offsets read from a stored draft are taken only when they are offsets.
function pickedAt(mention: MentionRef): number[] {
  return Array.isArray(mention.at) ? mention.at.filter((at) => Number.isInteger(at) && at >= 0) : [];
}

export function encodeMentions(text: string, mentions: readonly MentionRef[]): string {
  let encoded = '';
  let end = 0;
  for (const span of mentionSpans(text, mentions)) {
    encoded += text.slice(end, span.start) + mentionToken(span.mention.id, mentionLabel(span.mention));
    end = span.end;
  }
  return (encoded + text.slice(end)).trim();
}

/** The mentions that `encodeMentions` would write for the text, each with the offsets it was picked at that still hold it. */
export function mentionsInText(text: string, mentions: readonly MentionRef[]): MentionRef[] {
  const spans = mentionSpans(text, mentions);
  return mentions
    .filter((mention) => spans.some((span) => span.mention === mention))
    .map((mention) => {
      if (mention.at === undefined) return mention;
      const picked = new Set(pickedAt(mention));
      return { ...mention, at: spans.filter((span) => span.mention === mention && picked.has(span.start)).map((span) => span.start) };
    });
}

/**
 * The mentions after the text changed from `before` to `after` (typed, deleted, pasted):
 * the offsets after the changed stretch move with it, and a picked mention that the
 * change reached into is no longer one there.
 */
export function mentionsAfterEdit(before: string, after: string, mentions: readonly MentionRef[]): MentionRef[] {
  if (before === after) return [...mentions];
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start]) start++;
  let tail = 0;
  while (tail < shorter - start && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail++;
  const changedEnd = before.length - tail;
  const shift = after.length - before.length;
  return mentions.map((mention) => {
    if (mention.at === undefined) return mention;
    const length = mentionLabel(mention).length + 1;
    const at = pickedAt(mention).flatMap((offset) => {
      if (offset + length <= start) return [offset];
      if (offset >= changedEnd) return [offset + shift];
      return [];
    });
    return { ...mention, at };
  });
}

/** The mentions with `mention` picked at `offset` (the at sign of its inserted form). */
export function withPickedMention(mentions: readonly MentionRef[], mention: MentionRef, offset: number): MentionRef[] {
  const known = mentions.find((m) => m.id === mention.id);
  if (!known) return [...mentions, { id: mention.id, name: mention.name, at: [offset] }];
  // Remembered under another name (renamed since it was written): that one stays, alone.
  if (known.name !== mention.name) return [...mentions];
  return mentions.map((m) => (m === known ? { ...m, at: [...pickedAt(m), offset] } : m));
}
