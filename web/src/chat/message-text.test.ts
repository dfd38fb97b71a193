import { afterAll, describe, expect, it, vi } from 'vitest';

// A zone with clock changes; weekday names are the en-US ones of the test machines.
const zone = vi.hoisted(() => {
  const before = process.env.TZ;
  process.env.TZ = 'Europe/London';
  return { before };
});
afterAll(() => {
  if (zone.before === undefined) delete process.env.TZ;
  else process.env.TZ = zone.before;
});

import { messageSchema, type Message, type Reaction } from '../foundation/schemas';
import {
  applyReaction,
  buildDaySections,
  dayLabel,
  downsampleWaveform,
  formatDuration,
  latestMessageSummary,
  mentionsUser,
  messageKind,
  messagePreview,
  messageSnippet,
  myReaction,
  reactionLabel,
  replySnapshot,
  resampleWaveform,
  sameRun,
  typingText,
  withoutBlocked,
} from './message-text';

let nextId = 1;
function msg(fields: Record<string, unknown> = {}): Message {
  return messageSchema.parse({
    id: nextId++,
    user: { id: 2, name: 'Bea Stone', has_emberline: true },
    type: 'text',
    content: 'hello',
    created_at: '2025-06-10T10:00:00+01:00',
    ...fields,
  });
}

describe('durations', () => {
  it.each([
    [null, ''],
    [undefined, ''],
    [-1, ''],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
    [0, '0:00'],
    [499, '0:00'],
    [59_500, '1:00'],
    [61_000, '1:01'],
    [600_000, '10:00'],
    [3_599_400, '59:59'],
    [3_600_000, '1:00:00'],
    [3_723_000, '1:02:03'],
  ])('%s ms is "%s"', (ms, text) => expect(formatDuration(ms)).toBe(text));
});

describe('one-line texts', () => {
  const ann = '@[12:Ann Lee]';
  it.each([
    ['text', { content: `  hi ${ann}  ` }, 'text', `hi @Ann Lee`, `hi @Ann Lee`],
    ['empty text', { content: '' }, 'text', '', 'Message'],
    ['photo with caption', { type: 'image', content: `${ann} look` }, 'image', '📷 @Ann Lee look', '📷 @Ann Lee look'],
    ['photo', { type: 'image', content: null }, 'image', '📷 Photo', '📷 Photo'],
    ['video', { type: 'video', content: ' ' }, 'video', '🎥 Video', '🎥 Video'],
    ['video with caption', { type: 'video', content: 'trip' }, 'video', '🎥 trip', '🎥 trip'],
    ['voice note', { type: 'audio', duration_ms: 61_000 }, 'audio', '🎤 Voice note (1:01)', '🎤 Voice note 1:01'],
    ['voice note, no duration', { type: 'audio', duration_ms: null }, 'audio', '🎤 Voice note', '🎤 Voice note'],
    ['deleted voice note', { type: 'audio', duration_ms: 5_000, is_deleted: true }, 'deleted', 'This message was deleted', 'This message was deleted'],
  ])('%s', (_name, fields, kind, preview, snippet) => {
    const message = msg(fields);
    expect(messageKind(message)).toBe(kind);
    expect(messagePreview(message)).toBe(preview);
    expect(messageSnippet(message)).toBe(snippet);
  });

  it('an unknown type (as a reply quote may carry) is unsupported', () => {
    const quote = { id: 1, type: 'poll', content: 'x', user: null };
    expect(messageKind(quote)).toBe('unsupported');
    expect(messagePreview(quote)).toBe('Unsupported message');
    expect(messageSnippet(quote)).toBe('Unsupported message');
  });

  it.each([
    ['none', null, 1, null],
    ['mine', msg({ user: { id: 1, name: 'Ada Member', has_emberline: true } }), 1, { sender: 'You', emberline: false, text: 'hello' }],
    ['another', msg(), 1, { sender: 'Bea', emberline: true, text: 'hello' }],
    ['no member known', msg(), null, { sender: 'Bea', emberline: true, text: 'hello' }],
    ['no name', msg({ user: { id: 3, name: null } }), 1, { sender: null, emberline: false, text: 'hello' }],
    ['deleted', msg({ is_deleted: true }), 1, { sender: null, emberline: false, text: 'This message was deleted' }],
  ])('latest message: %s', (_name, message, myId, summary) => {
    expect(latestMessageSummary(message, myId)).toEqual(summary);
  });

  it.each([
    ['@[12:Ann] hi', 12, true],
    ['@[12:Ann] hi', 1, false],
    ['@[1:Ada] and @[12:Ann]', 1, true],
    ['', 1, false],
    ['@[1:Ada]', null, false],
    ['@[1 :Ada]', 1, false],
  ])('"%s" mentions %s: %s', (content, id, mentioned) => expect(mentionsUser(content, id)).toBe(mentioned));
});

describe('day labels', () => {
  const at = (text: string) => new Date(text);
  it.each([
    ['same day', '2025-06-10T00:00:01', '2025-06-10T23:59:00', 'Today'],
    ['just before midnight', '2025-06-09T23:59:00', '2025-06-10T00:01:00', 'Yesterday'],
    ['two days', '2025-06-08T12:00:00', '2025-06-10T08:00:00', 'Sunday'],
    ['six days', '2025-06-04T12:00:00', '2025-06-10T08:00:00', 'Wednesday'],
    ['a week', '2025-06-03T12:00:00', '2025-06-10T08:00:00', '3 Jun 2025'],
    ['a later day', '2025-06-11T12:00:00', '2025-06-10T08:00:00', '11 Jun 2025'],
    ['across the spring change', '2025-03-30T00:30:00', '2025-03-31T10:00:00', 'Yesterday'],
    ['two days across the spring change', '2025-03-29T23:30:00', '2025-03-31T10:00:00', 'Saturday'],
    ['across the autumn change', '2025-10-26T23:59:00', '2025-10-27T01:00:00', 'Yesterday'],
    ['a week across the autumn change', '2025-10-20T09:00:00', '2025-10-27T09:00:00', '20 Oct 2025'],
  ])('%s', (_name, date, now, label) => expect(dayLabel(at(date), at(now))).toBe(label));
});

describe('day sections and runs', () => {
  const NOW = new Date('2025-06-10T12:00:00+01:00');
  const rows = (sections: ReturnType<typeof buildDaySections>) =>
    sections.map((section) => [section.label, section.rows.map((row) => `${row.first ? 'F' : '-'}${row.last ? 'L' : '-'}`).join(' ')]);

  it('breaks runs at the day and at exactly five minutes', () => {
    const list = [
      msg({ created_at: '2025-06-08T23:58:00+01:00' }),
      msg({ created_at: '2025-06-09T00:01:00+01:00' }),
      msg({ created_at: '2025-06-10T10:00:00+01:00' }),
      msg({ created_at: '2025-06-10T10:04:59+01:00' }),
      msg({ created_at: '2025-06-10T10:09:59+01:00' }),
      msg({ created_at: '2025-06-10T10:10:00+01:00', user: { id: 1, name: 'Ada' } }),
    ];
    const sections = buildDaySections(list, 1, NOW);
    expect(rows(sections)).toEqual([
      ['Sunday', 'FL'],
      ['Yesterday', 'FL'],
      ['Today', 'F- -L FL FL'],
    ]);
    expect(sections[0]!.key).toBe(`day-${list[0]!.id}`);
    expect(sections[2]!.rows.map((row) => row.mine)).toEqual([false, false, false, true]);
    expect(sameRun(list[2], list[3])).toBe(true);
    expect(sameRun(list[3], list[2])).toBe(true);
    expect(sameRun(list[2], undefined)).toBe(false);
  });

  it('breaks a run just before the unread divider', () => {
    const list = ['10:00', '10:01', '10:02'].map((time) => msg({ created_at: `2025-06-10T${time}:00+01:00` }));
    expect(rows(buildDaySections(list, 1, NOW, list[1]!.id))).toEqual([['Today', 'FL F- -L']]);
  });

  it('a message without a valid date joins the open section; a first one opens it without a label', () => {
    const list = [msg({ created_at: 'not a date' }), msg({ created_at: '2025-06-10T10:00:00+01:00' }), msg({ created_at: null })];
    expect(rows(buildDaySections(list, 1, NOW))).toEqual([
      [null, 'FL'],
      ['Today', 'FL FL'],
    ]);
    expect(buildDaySections([], 1, NOW)).toEqual([]);
  });
});

describe('reactions, one per member', () => {
  const r = (emoji: string, ...users: number[]): Reaction => ({ emoji, count: users.length, user_ids: users });
  it.each([
    ['removes the only reaction', [r('👍', 1)], null, []],
    ['same emoji again keeps the count and moves it last among equals', [r('❤️', 1), r('👍', 2)], '❤️', [r('👍', 2), r('❤️', 1)]],
    ['only reaction again', [r('❤️', 1)], '❤️', [r('❤️', 1)]],
    ['moves the member to another emoji', [r('👍', 1, 2), r('❤️', 3)], '❤️', [r('❤️', 3, 1), r('👍', 2)]],
    ['adds a new emoji last', [r('👍', 2)], '🎉', [r('👍', 2), r('🎉', 1)]],
    ['sorts by count, stable', [r('a', 2), r('b', 3, 4), r('c', 5)], 'c', [r('b', 3, 4), r('c', 5, 1), r('a', 2)]],
    ['a missing list', undefined, '👍', [r('👍', 1)]],
  ])('%s', (_name, before, emoji, after) => {
    const copy = structuredClone(before);
    expect(applyReaction(before, 1, emoji)).toEqual(after);
    expect(before).toEqual(copy);
  });

  it('a count already at zero is dropped rather than going negative', () => {
    expect(applyReaction([{ emoji: '👍', count: 0, user_ids: [1] }], 1, null)).toEqual([]);
  });

  it('finds and labels the member’s reaction', () => {
    expect(myReaction([r('👍', 2), r('❤️', 1, 3)], 1)).toBe('❤️');
    expect(myReaction(undefined, 1)).toBeNull();
    expect(reactionLabel(r('👍', 1, 2, 3), 1)).toBe('👍 3 reactions, including you');
    expect(reactionLabel(r('👍', 2), 1)).toBe('👍 1 reaction');
  });
});

describe('typing line', () => {
  it.each([
    [[], null],
    [['Ann Lee'], 'Ann is typing…'],
    [['Ann Lee', 'Bo Ray'], 'Ann and Bo are typing…'],
    [['Ann Lee', 'Bo Ray', 'Cy Fox'], 'Ann and 2 others are typing…'],
    [[' Zed'], ' Zed is typing…'],
  ])('%j', (names, text) => expect(typingText(names)).toBe(text));
});

describe('waveforms', () => {
  it.each([
    ['no levels', [], 64, []],
    ['all zero', [0, 0, 0, 0], 64, [0, 0, 0, 0]],
    ['ten levels keep ten', [1, 2, 3, 4, 5, 6, 7, 8, 9, 16], 64, [25, 35, 43, 50, 56, 61, 66, 71, 75, 100]],
    ['junk counts zero', [Number.NaN, -3, 4, Number.POSITIVE_INFINITY], 64, [0, 0, 100, 0]],
    ['peaks per bucket', [1, 4, 0, 1, 9, 0], 3, [67, 33, 100]],
  ])('stored: %s', (_name, levels, buckets, stored) => expect(downsampleWaveform(levels, buckets)).toEqual(stored));

  it('a long recording gives 64 values with the loudest at 100', () => {
    const levels = Array.from({ length: 18_000 }, (_v, i) => (i === 9_000 ? 0.9 : 0.1));
    const stored = downsampleWaveform(levels);
    expect(stored).toHaveLength(64);
    expect(Math.max(...stored)).toBe(100);
    expect(stored[32]).toBe(100);
  });

  it.each([
    ['no values', [], 3, [0, 0, 0]],
    ['null', null, 2, [0, 0]],
    ['same count', [0, 50, 100], 3, [0, 0.5, 1]],
    ['fewer bars average', [0, 100, 50, 50], 2, [0.5, 0.5]],
    ['more bars repeat', [20, 80], 4, [0.2, 0.2, 0.8, 0.8]],
    ['junk and out of range', ['x', 150, -5], 3, [0, 1, 0]],
  ])('drawn: %s', (_name, values, bars, heights) => {
    expect(resampleWaveform(values, bars).map((h) => Math.round(h * 1000) / 1000)).toEqual(heights);
  });
});

describe('reply snapshots', () => {
  it('cuts long content and keeps strict flags', () => {
    const long = 'x'.repeat(201);
    const snapshot = replySnapshot(msg({ content: long, type: 'audio', media_url: 'https://a/v.m4a', duration_ms: 3_000 }));
    expect(snapshot).toMatchObject({
      user: { id: 2, name: 'Bea Stone', has_emberline: true },
      type: 'audio',
      content: `${'x'.repeat(200)}...`,
      media_url: 'https://a/v.m4a',
      thumbnail_url: null,
      duration_ms: 3_000,
      is_deleted: false,
    });
    expect(replySnapshot(msg({ content: 'x'.repeat(200) })).content).toBe('x'.repeat(200));
    expect(replySnapshot(msg({ content: null, user: { id: 4 } }))).toMatchObject({ content: null, user: { id: 4, name: null } });
  });
});

describe('hiding blocked senders', () => {
  const blocked = (id: number) => id === 7;
  it('returns the very same list when nothing is blocked', () => {
    const list = [msg(), msg({ reply_to: { id: 1, user: { id: 3 }, type: 'text' } })];
    expect(withoutBlocked(list, blocked)).toBe(list);
    expect(withoutBlocked(list, () => false)).toBe(list);
  });

  it('drops blocked senders and quotes of them, leaving the input alone', () => {
    const quoting = msg({ reply_to: { id: 1, user: { id: 7, name: 'Gus' }, type: 'text' } });
    const plain = msg();
    const list = [msg({ user: { id: 7, name: 'Gus' } }), quoting, plain];
    const result = withoutBlocked(list, blocked);
    expect(result).toHaveLength(2);
    expect(result[0]).toMatchObject({ id: quoting.id, reply_to: null });
    expect(result[1]).toBe(plain);
    expect(quoting.reply_to).not.toBeNull();
  });
});
