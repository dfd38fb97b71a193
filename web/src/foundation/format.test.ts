import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Far from UTC, so that local days and years differ from UTC ones. The
// expected texts are the en-US forms (the locale of the test machines).
const zone = vi.hoisted(() => {
  const before = process.env.TZ;
  process.env.TZ = 'Pacific/Auckland';
  return { before };
});
afterAll(() => {
  if (zone.before === undefined) delete process.env.TZ;
  else process.env.TZ = zone.before;
});

import { classNames, formatDateTime, formatRelativeTime, formatTime, initials, isSameDay, parseDate, pluralize } from './format';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
// 09:00 on 15 March 2026 in Auckland (UTC+13).
const NOW = new Date('2026-03-15T09:00:00+13:00').getTime();
const ago = (ms: number) => new Date(NOW - ms).toISOString();

describe('dates in the member’s time zone', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['30 seconds ago', ago(30_000), 'now'],
    ['in the future', ago(-5 * HOUR), 'now'],
    ['59 minutes ago', ago(59 * MINUTE), '59m'],
    ['60 minutes ago', ago(60 * MINUTE), '1h'],
    ['23 h 59 min ago', ago(23 * HOUR + 59 * MINUTE), '23h'],
    ['30 hours ago', ago(30 * HOUR), 'Yesterday'],
    ['47 hours ago', ago(47 * HOUR), 'Yesterday'],
    ['48 hours ago', ago(48 * HOUR), '2d'],
    ['6 d 23 h ago', ago(6 * DAY + 23 * HOUR), '6d'],
    ['7 days ago, this year', ago(7 * DAY), 'Mar 8'],
    ['1 January this year locally, still last year in UTC', '2026-01-01T05:00:00+13:00', 'Jan 1'],
    ['an earlier year', '2025-12-31T23:30:00+13:00', 'Dec 31, 25'],
    ['an unparsable text', 'yesterday-ish', ''],
    ['nothing', null, ''],
  ])('formatRelativeTime of a date %s', (_case, text, expected) => {
    expect(formatRelativeTime(text)).toBe(expected);
  });

  it('formats times and dates locally; invalid or missing dates give the empty text', () => {
    expect(formatTime('2026-03-14T20:05:00Z')).toBe('9:05 AM');
    expect(formatDateTime('2026-03-14T20:05:00Z')).toBe('Mar 15, 2026, 9:05 AM');
    expect([formatTime(''), formatTime('nope'), formatDateTime(undefined)]).toEqual(['', '', '']);
    expect(parseDate('2026-02-30T99:00:00Z')).toBeNull();
  });

  it('isSameDay compares local calendar days', () => {
    const lateEvening = new Date('2026-03-15T23:30:00+13:00');
    const sameUtcDay = new Date('2026-03-15T00:30:00Z'); // 13:30 on 15 March locally
    const nextLocalDay = new Date('2026-03-15T11:30:00Z'); // 00:30 on 16 March locally
    expect(isSameDay(lateEvening, sameUtcDay)).toBe(true);
    expect(isSameDay(lateEvening, nextLocalDay)).toBe(false);
  });
});

describe('initials, pluralize, classNames', () => {
  it.each([
    ['Ada Lovelace King', 'AL'],
    ['  ada   lovelace ', 'AL'],
    ['Ada', 'A'],
    ['😀 Smile', '😀S'],
    ['   ', '?'],
    ['', '?'],
    [null, '?'],
  ])('initials(%j) is %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it('pluralize adds "s" unless the count is exactly 1 or a plural is given', () => {
    expect([pluralize(3, 'comment'), pluralize(1, 'comment'), pluralize(0, 'reply', 'replies')]).toEqual([
      '3 comments',
      '1 comment',
      '0 replies',
    ]);
  });

  it('classNames keeps only the non-empty names', () => {
    expect(classNames('a', '', false, null, undefined, 'b')).toBe('a b');
  });
});
