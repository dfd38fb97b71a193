// Pure helpers over chat records that every chat screen shares: kinds, one-line
// texts, day sections and sender runs, reactions, the typing line, waveforms,
// reply snapshots and hiding blocked senders. Inputs are never changed.
import { isSameDay, parseDate } from '../foundation/format';
import { MENTION_PATTERN, stripMentionMarkup } from '../foundation/mentions';
import type { Message, Reaction, ReplyTo } from '../foundation/schemas';

export type MessageKind = 'deleted' | 'text' | 'image' | 'video' | 'audio' | 'unsupported';

/** The fields the one-line texts read; both a message and a reply quote have them. */
export interface MessageTextSource {
  type: string;
  content?: string | null;
  duration_ms?: number | null;
  is_deleted?: boolean | null;
}

export interface LatestMessageSummary {
  sender: string | null;
  emberline: boolean;
  text: string;
}

export interface MessageRow {
  message: Message;
  mine: boolean;
  first: boolean;
  last: boolean;
}

export interface DaySection {
  key: string;
  label: string | null;
  rows: MessageRow[];
}

/** A sender's run of messages breaks at a gap of this length. */
export const RUN_GAP_MS = 300_000;
export const WAVEFORM_BUCKETS = 64;
export const REPLY_CONTENT_MAX = 200;

const DAY_MS = 86_400_000;
const DELETED_TEXT = 'This message was deleted';
const VOICE_NOTE = '🎤 Voice note';

export function messageKind(message: MessageTextSource): MessageKind {
  if (message.is_deleted) return 'deleted';
  switch (message.type) {
    case 'text':
    case 'image':
    case 'video':
    case 'audio':
      return message.type;
    default:
      return 'unsupported';
  }
}

const two = (n: number) => String(n).padStart(2, '0');

export function formatDuration(ms: number | null | undefined): string {
  if (ms === null || ms === undefined || !Number.isFinite(ms) || ms < 0) return '';
  const total = Math.round(ms / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${minutes}:${two(seconds)}`;
}

export function messagePreview(message: MessageTextSource): string {
  if (message.is_deleted) return DELETED_TEXT;
  const text = stripMentionMarkup(message.content).trim();
  switch (message.type) {
    case 'text':
      return text;
    case 'image':
      return text ? `📷 ${text}` : '📷 Photo';
    case 'video':
      return text ? `🎥 ${text}` : '🎥 Video';
    case 'audio': {
      const duration = formatDuration(message.duration_ms);
      return duration ? `${VOICE_NOTE} (${duration})` : VOICE_NOTE;
    }
    default:
      return 'Unsupported message';
  }
}

export function messageSnippet(message: MessageTextSource): string {
  if (message.is_deleted) return DELETED_TEXT;
  if (message.type === 'audio') {
    const duration = formatDuration(message.duration_ms);
    return duration ? `${VOICE_NOTE} ${duration}` : VOICE_NOTE;
  }
  return messagePreview(message) || 'Message';
}

function firstWord(name: string): string {
  return name.split(' ')[0]!;
}

export function latestMessageSummary(message: Message | null | undefined, myId: number | null): LatestMessageSummary | null {
  if (!message) return null;
  const text = messagePreview(message);
  if (message.is_deleted) return { sender: null, emberline: false, text };
  if (myId !== null && message.user.id === myId) return { sender: 'You', emberline: false, text };
  const name = message.user.name;
  // An empty name would show as a bare colon before the text.
  const sender = name ? firstWord(name) || null : null;
  return { sender, emberline: message.user.has_emberline, text };
}

export function mentionsUser(content: string | null | undefined, userId: number | null): boolean {
  if (!content || userId === null) return false;
  for (const match of content.matchAll(MENTION_PATTERN)) {
    if (Number(match[1]) === userId) return true;
  }
  return false;
}

function localMidnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

let weekdayFormat: Intl.DateTimeFormat | null = null;
let olderDayFormat: Intl.DateTimeFormat | null = null;

export function dayLabel(date: Date, now: Date): string {
  if (isSameDay(date, now)) return 'Today';
  // Rounded, so a day of 23 or 25 hours at a clock change still counts as one.
  const days = Math.round((localMidnight(now) - localMidnight(date)) / DAY_MS);
  if (days === 1) return 'Yesterday';
  if (days >= 2 && days <= 6) {
    weekdayFormat ??= new Intl.DateTimeFormat(undefined, { weekday: 'long' });
    return weekdayFormat.format(date);
  }
  olderDayFormat ??= new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' });
  return olderDayFormat.format(date);
}

/** A message's time and its local day, read for every shown row at each arrival. */
interface MessageTime {
  date: Date;
  ms: number;
  /** Local midnight of its day: equal for two times on the same day. */
  day: number;
}

// Kept per message record: a cached record is replaced, never changed, when the message is.
const messageTimes = new WeakMap<Message, { text: string | null | undefined; time: MessageTime | null }>();

function messageTime(message: Message): MessageTime | null {
  const known = messageTimes.get(message);
  if (known && known.text === message.created_at) return known.time;
  const date = parseDate(message.created_at);
  const time = date && { date, ms: date.getTime(), day: localMidnight(date) };
  messageTimes.set(message, { text: message.created_at, time });
  return time;
}

/** Same sender, same day and close in time: the bubbles join. `ta` and `tb` are their times. */
function joins(a: Message, ta: MessageTime | null, b: Message, tb: MessageTime | null): boolean {
  if (a.user.id !== b.user.id || !ta || !tb || ta.day !== tb.day) return false;
  return Math.abs(ta.ms - tb.ms) < RUN_GAP_MS;
}

export function sameRun(a: Message | null | undefined, b: Message | null | undefined): boolean {
  if (!a || !b) return false;
  return joins(a, messageTime(a), b, messageTime(b));
}

export function buildDaySections(
  messages: readonly Message[],
  myId: number | null,
  now: Date = new Date(),
  dividerMessageId: number | null = null,
): DaySection[] {
  const sections: DaySection[] = [];
  // Each message's time parsed once for its lifetime: this runs over every shown row at each arrival.
  const dates = messages.map(messageTime);
  messages.forEach((message, index) => {
    const previous = index > 0 ? messages[index - 1] : undefined;
    const next = messages[index + 1];
    const date = dates[index] ?? null;
    const previousDate = previous ? (dates[index - 1] ?? null) : null;
    const newDay = date !== null && (previousDate === null || previousDate.day !== date.day);
    if (newDay || sections.length === 0) {
      sections.push({ key: `day-${message.id}`, label: newDay ? dayLabel(date.date, now) : null, rows: [] });
    }
    const isDivider = dividerMessageId !== null && message.id === dividerMessageId;
    const nextIsDivider = dividerMessageId !== null && next !== undefined && next.id === dividerMessageId;
    sections[sections.length - 1]!.rows.push({
      message,
      mine: myId !== null && message.user.id === myId,
      first: !previous || !joins(previous, previousDate, message, date) || isDivider,
      last: !next || !joins(message, date, next, dates[index + 1] ?? null) || nextIsDivider,
    });
  });
  return sections;
}

export function myReaction(reactions: readonly Reaction[] | null | undefined, userId: number): string | null {
  return (reactions ?? []).find((reaction) => reaction.user_ids.includes(userId))?.emoji ?? null;
}

/** Each member holds at most one reaction on a message: setting one moves the member there. */
export function applyReaction(
  reactions: readonly Reaction[] | null | undefined,
  userId: number,
  emoji: string | null,
): Reaction[] {
  const next = (reactions ?? [])
    .map((reaction) =>
      reaction.user_ids.includes(userId)
        ? {
            ...reaction,
            count: Math.max(0, reaction.count - 1),
            user_ids: reaction.user_ids.filter((id) => id !== userId),
          }
        : reaction,
    )
    .filter((reaction) => reaction.count > 0);
  if (emoji !== null) {
    const index = next.findIndex((reaction) => reaction.emoji === emoji);
    if (index >= 0) {
      const found = next[index]!;
      next[index] = { ...found, count: found.count + 1, user_ids: [...found.user_ids, userId] };
    } else {
      next.push({ emoji, count: 1, user_ids: [userId] });
    }
  }
  // Array sort is stable: equal counts keep their order.
  return next.sort((a, b) => b.count - a.count);
}

export function reactionLabel(reaction: Reaction, myId: number | null): string {
  const noun = reaction.count === 1 ? 'reaction' : 'reactions';
  const mine = myId !== null && reaction.user_ids.includes(myId) ? ', including you' : '';
  return `${reaction.emoji} ${reaction.count} ${noun}${mine}`;
}

export function typingText(names: readonly string[]): string | null {
  if (names.length === 0) return null;
  const short = names.map((name) => firstWord(name) || name);
  if (short.length === 1) return `${short[0]} is typing…`;
  if (short.length === 2) return `${short[0]} and ${short[1]} are typing…`;
  return `${short[0]} and ${short.length - 1} others are typing…`;
}

/** The stored waveform of a recording: the loudest moments per bucket, scaled so the loudest is 100. */
export function downsampleWaveform(levels: readonly number[], buckets: number = WAVEFORM_BUCKETS): number[] {
  const values = levels.map((value) => (Number.isFinite(value) && value > 0 ? value : 0));
  const n = values.length;
  if (n === 0) return [];
  const count = Math.max(1, Math.min(Math.floor(buckets), n));
  const peaks: number[] = [];
  for (let f = 0; f < count; f++) {
    const start = Math.floor((f * n) / count);
    const end = Math.max(start + 1, Math.floor(((f + 1) * n) / count));
    let peak = 0;
    for (let i = start; i < end; i++) peak = Math.max(peak, values[i]!);
    peaks.push(peak);
  }
  const loudest = Math.max(...peaks);
  if (loudest <= 0) return peaks.map(() => 0);
  return peaks.map((value) => Math.min(100, Math.max(0, Math.round(Math.sqrt(value / loudest) * 100))));
}

/** Bar heights from 0 to 1 for drawing a stored waveform with the given number of bars. */
export function resampleWaveform(values: readonly unknown[] | null | undefined, bars: number): number[] {
  const count = Math.max(0, Math.floor(bars));
  const levels = (values ?? []).map((value) =>
    typeof value === 'number' && Number.isFinite(value) ? Math.min(100, Math.max(0, value)) / 100 : 0,
  );
  const n = levels.length;
  if (n === 0) return new Array<number>(count).fill(0);
  const result: number[] = [];
  for (let o = 0; o < count; o++) {
    const start = Math.floor((o * n) / count);
    const end = Math.max(start + 1, Math.ceil(((o + 1) * n) / count));
    let sum = 0;
    for (let i = start; i < end; i++) sum += levels[Math.min(i, n - 1)]!;
    result.push(sum / (end - start));
  }
  return result;
}

export function replySnapshot(message: Message): ReplyTo {
  const content = message.content ?? null;
  return {
    id: message.id,
    user: {
      id: message.user.id,
      name: message.user.name ?? null,
      has_emberline: message.user.has_emberline === true,
    },
    type: message.type,
    content:
      content !== null && content.length > REPLY_CONTENT_MAX ? `${content.slice(0, REPLY_CONTENT_MAX)}...` : content,
    media_url: message.media_url ?? null,
    thumbnail_url: message.thumbnail_url ?? null,
    duration_ms: message.duration_ms ?? null,
    is_deleted: message.is_deleted === true,
  };
}

/** The very same list when nothing is hidden, so callers can tell "unchanged" by identity. */
export function withoutBlocked<T extends Message>(messages: readonly T[], isBlocked: (userId: number) => boolean): T[] {
  let changed = false;
  const kept: T[] = [];
  for (const message of messages) {
    if (isBlocked(message.user.id)) {
      changed = true;
      continue;
    }
    const quoted = message.reply_to?.user;
    if (quoted && isBlocked(quoted.id)) {
      changed = true;
      kept.push({ ...message, reply_to: null });
      continue;
    }
    kept.push(message);
  }
  return changed ? kept : (messages as T[]);
}
