import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ALERT_PREFS_KEY,
  DEFAULT_ALERT_PREFS,
  alertPrefsStore,
  alertsPaused,
  loadAlertPrefs,
  saveAlertPrefs,
  shouldAlert,
  useAlertPrefs,
  type AlertPrefs,
} from './alert-prefs';

const HOUR = 3_600_000;

afterEach(() => {
  vi.useRealTimers();
  saveAlertPrefs({ ...DEFAULT_ALERT_PREFS, mutedGroups: [] });
});

describe('stored preferences, field by field', () => {
  it.each<[string, string | null, Partial<AlertPrefs>]>([
    ['nothing stored', null, {}],
    ['not JSON', '{enabled: false', {}],
    ['a list', '[1,2]', {}],
    ['a number', '5', {}],
    ['null', 'null', {}],
    ['all set', JSON.stringify({ enabled: false, mode: 'mentions', mutedGroups: [4], pausedUntil: 99, hidePreviews: true }),
      { enabled: false, mode: 'mentions', mutedGroups: [4], pausedUntil: 99, hidePreviews: true }],
    ['enabled as text is on', '{"enabled":"false"}', { enabled: true }],
    ['enabled as 0 is on', '{"enabled":0}', { enabled: true }],
    ['unknown mode', '{"mode":"Mentions"}', { mode: 'all' }],
    ['only numbers muted', '{"mutedGroups":[3,"4",null,5]}', { mutedGroups: [3, 5] }],
    ['muted not a list', '{"mutedGroups":{"3":true},"hidePreviews":true}', { mutedGroups: [], hidePreviews: true }],
    ['pause as text', '{"pausedUntil":"1700000000000"}', { pausedUntil: null }],
    ['pause in the past stays', '{"pausedUntil":1}', { pausedUntil: 1 }],
    ['previews hidden only by true', '{"hidePreviews":"true"}', { hidePreviews: false }],
    ['unknown keys dropped', '{"enabled":false,"extra":1}', { enabled: false }],
  ])('%s', (_name, stored, expected) => {
    if (stored === null) localStorage.removeItem(ALERT_PREFS_KEY);
    else localStorage.setItem(ALERT_PREFS_KEY, stored);
    expect(loadAlertPrefs()).toEqual({ ...DEFAULT_ALERT_PREFS, ...expected });
  });

  it('unreadable storage gives the defaults', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(loadAlertPrefs()).toEqual(DEFAULT_ALERT_PREFS);
  });
});

describe('the store', () => {
  it('writes through, notifies, and keeps the in-memory value when the write fails', () => {
    const seen: AlertPrefs[] = [];
    const stop = alertPrefsStore.subscribe(() => seen.push(alertPrefsStore.get()));
    alertPrefsStore.set({ hidePreviews: true });
    expect(JSON.parse(localStorage.getItem(ALERT_PREFS_KEY)!)).toMatchObject({ hidePreviews: true });
    alertPrefsStore.toggleMute(8);
    alertPrefsStore.toggleMute(3);
    alertPrefsStore.toggleMute(8);
    expect(alertPrefsStore.get().mutedGroups).toEqual([3]);

    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    alertPrefsStore.set({ mode: 'mentions' });
    expect(alertPrefsStore.get().mode).toBe('mentions');
    expect(seen).toHaveLength(5);
    stop();
    alertPrefsStore.set({ mode: 'all' });
    expect(seen).toHaveLength(5);
  });

  it.each([
    [1, HOUR],
    [8, 8 * HOUR],
    [0, null],
    [-2, null],
  ])('pause(%s)', (hours, offset) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
    alertPrefsStore.pause(hours);
    expect(alertPrefsStore.get().pausedUntil).toBe(offset === null ? null : 1_000_000 + offset);
    expect(alertsPaused()).toBe(offset !== null);
  });

  it('a pause that ran out stays stored but no longer counts', () => {
    const prefs = { ...DEFAULT_ALERT_PREFS, pausedUntil: 5_000 };
    expect(alertsPaused(prefs, 4_999)).toBe(true);
    expect(alertsPaused(prefs, 5_000)).toBe(false);
    expect(shouldAlert({ groupId: 1, content: 'hi', myId: 1 }, prefs)).toBe(true);
    expect(prefs.pausedUntil).toBe(5_000);
  });

  it('useAlertPrefs re-renders on change', () => {
    const { result } = renderHook(() => useAlertPrefs());
    expect(result.current.enabled).toBe(true);
    act(() => alertPrefsStore.set({ enabled: false }));
    expect(result.current.enabled).toBe(false);
  });
});

describe('shouldAlert', () => {
  const prefs = (changes: Partial<AlertPrefs> = {}): AlertPrefs => ({ ...DEFAULT_ALERT_PREFS, ...changes });
  const MENTION = 'hi @[1:Ada]';
  const OTHER_MENTION = 'hi @[12:Ann]';

  // mode × level × mentioned
  it.each([
    ['all', undefined, false, true],
    ['all', undefined, true, true],
    ['all', 'all', false, true],
    ['all', 'mentions', false, false],
    ['all', 'mentions', true, true],
    ['all', 'none', true, false],
    ['mentions', undefined, false, false],
    ['mentions', undefined, true, true],
    ['mentions', 'all', false, false],
    ['mentions', 'all', true, true],
    ['mentions', 'mentions', true, true],
    ['mentions', 'none', true, false],
  ] as const)('mode %s, level %s, mentioned %s: %s', (mode, level, mentioned, alert) => {
    expect(shouldAlert({ groupId: 1, content: mentioned ? MENTION : 'hi', myId: 1, level }, prefs({ mode }))).toBe(alert);
  });

  it.each([
    ['switched off', prefs({ enabled: false }), MENTION, 1, false],
    ['paused', prefs({ pausedUntil: Number.MAX_SAFE_INTEGER }), MENTION, 1, false],
    ['muted here', prefs({ mutedGroups: [9, 1] }), MENTION, 1, false],
    ['member 12 is not member 1', prefs({ mode: 'mentions' }), OTHER_MENTION, 1, false],
    ['no member known', prefs({ mode: 'mentions' }), MENTION, null, false],
    ['no content', prefs({ mode: 'mentions' }), null, 1, false],
    ['muted elsewhere only', prefs({ mutedGroups: [2] }), 'hi', 1, true],
  ])('%s', (_name, p, content, myId, alert) => {
    expect(shouldAlert({ groupId: 1, content, myId }, p)).toBe(alert);
  });
});
