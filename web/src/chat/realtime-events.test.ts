import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showDesktopNotification } from '../foundation/platform';
import { queryClient } from '../foundation/query-client';
import type { ChatGroup } from '../foundation/schemas';
import { activeChat } from './active-chat';
import { alertPrefsStore, DEFAULT_ALERT_PREFS } from './alert-prefs';
import { setBlocked } from './blocks';
import { realtimeGate } from './gate';
import {
  gatedHandler,
  onMessageCreated,
  onMessageDeleted,
  onMessageReactions,
  onMessageUpdated,
  onTyping,
  parseRealtimeMessage,
  rememberMessageId,
  type SyncContext,
} from './realtime-events';
import { cachedGroups, cachedMessages, group, message, putGroups, putMessages, slice } from './testing/chat-fixtures';
import { setTyping, typingEntries } from './typing';
import { markDeletedLocally } from './versions';

vi.mock('../foundation/platform', () => ({ showDesktopNotification: vi.fn(() => Promise.resolve()) }));
vi.mock('./voice/player', () => ({ stopVoiceNoteFor: vi.fn() }));
vi.mock('./api', () => ({ sendTyping: vi.fn(() => Promise.resolve()) }));

const notify = vi.mocked(showDesktopNotification);
const ME = 1;
let nextId = 10_000;

function context(openGroupId: number | null = null, groups: readonly ChatGroup[] = cachedGroups()): SyncContext {
  return { myId: () => ME, openGroupId: () => openGroupId, groups: () => groups };
}

/** Server time of a message id: later ids are later, a second apart. */
const timeOf = (id: number) => new Date(Date.UTC(2026, 2, 1, 10) + id * 1000).toISOString();

function incoming(groupId: number, fields: Record<string, unknown> = {}) {
  const id = ++nextId;
  return { message: message(id, { chat_group_id: groupId, user: { id: 2, name: 'Bea Member' }, created_at: timeOf(id), ...fields }) };
}

function unread(groupId: number): number | undefined {
  return cachedGroups().find((g) => g.id === groupId)?.unread_count;
}

beforeEach(() => {
  queryClient.clear();
  notify.mockClear();
  putGroups([group(5, { name: 'Quiet corner', unread_count: 2 }), group(8, { name: 'Partners', notification_level: 'mentions' })]);
  putMessages(5, [slice([1, 2])]);
  activeChat.groupId = null;
  activeChat.atBottom = true;
  vi.spyOn(document, 'hasFocus').mockReturnValue(false);
  realtimeGate.open();
});
afterEach(() => {
  alertPrefsStore.set({ ...DEFAULT_ALERT_PREFS });
  setBlocked(9, false);
  vi.restoreAllMocks();
});

describe('.message-created', () => {
  it('appends at the live edge, raises the unread count and alerts with the sender and group', () => {
    const payload = incoming(5, { content: 'Hello @[1:Ada Member]' });
    onMessageCreated(context(), payload, 5);
    expect(cachedMessages(5)!.pages[0]!.messages.at(-1)!.id).toBe(payload.message.id);
    expect(cachedGroups().find((g) => g.id === 5)).toMatchObject({ unread_count: 3, latest_message: { id: payload.message.id } });
    expect(notify.mock.calls).toEqual([['Bea Member · Quiet corner', 'Hello @Ada Member']]);
  });

  it('the same event delivered twice counts once and alerts once', () => {
    const payload = incoming(5);
    onMessageCreated(context(), payload, 5);
    onMessageCreated(context(), payload, 5);
    expect(unread(5)).toBe(3);
    expect(notify).toHaveBeenCalledTimes(1);
  });

  it("the member's own message (from another device) becomes the latest without unread or alert", () => {
    const payload = incoming(5, { user: { id: ME, name: 'Ada Member' } });
    onMessageCreated(context(), payload, 5);
    expect(cachedGroups().find((g) => g.id === 5)).toMatchObject({ unread_count: 2, latest_message: { id: payload.message.id } });
    expect(notify).not.toHaveBeenCalled();
  });

  const matrix = [
    { open: 5, focused: true, atBottom: true, unread: 2, alerts: 0 },
    { open: 5, focused: true, atBottom: false, unread: 3, alerts: 0 },
    { open: 5, focused: false, atBottom: true, unread: 3, alerts: 1 },
    { open: 5, focused: false, atBottom: false, unread: 3, alerts: 1 },
    { open: 8, focused: true, atBottom: true, unread: 3, alerts: 1 },
  ];
  it.each(matrix)(
    'group $open open, focused $focused, at bottom $atBottom: unread $unread, alerts $alerts',
    ({ open, focused, atBottom, unread: count, alerts }) => {
      vi.mocked(document.hasFocus).mockReturnValue(focused);
      activeChat.groupId = open;
      activeChat.atBottom = atBottom;
      onMessageCreated(context(open), incoming(5), 5);
      expect(unread(5)).toBe(count);
      expect(notify).toHaveBeenCalledTimes(alerts);
    },
  );

  it('with previews hidden the alert names only the group; an unlisted group reads "a group"', () => {
    alertPrefsStore.set({ hidePreviews: true });
    onMessageCreated(context(), incoming(5), 5);
    onMessageCreated(context(), incoming(77), 77);
    expect(notify.mock.calls).toEqual([
      ['Brindlemoor', 'New message in Quiet corner'],
      ['Brindlemoor', 'New message in a group'],
    ]);
  });

  it('asks the alert rules with the group level: a "mentions" group alerts only when the member is mentioned', () => {
    onMessageCreated(context(), incoming(8, { content: 'no mention' }), 8);
    onMessageCreated(context(), incoming(8, { content: 'hi @[1:Ada]', user: { id: 3, name: '' } }), 8);
    expect(notify.mock.calls).toEqual([['Someone · Partners', 'hi @Ada']]);
    expect(unread(8)).toBe(2); // the level affects alerts only
  });

  it('a message already shown as the latest is not new; a sender stops typing when the message lands', () => {
    const payload = incoming(5);
    putGroups([group(5, { name: 'Quiet corner', unread_count: 2, latest_message: payload.message })]);
    setTyping(5, { id: 2, name: 'Bea' });
    onMessageCreated(context(), payload, 5);
    expect(unread(5)).toBe(2);
    expect(notify).not.toHaveBeenCalled();
    expect(typingEntries(5)).toHaveLength(0);
  });

  it('replayed after a list fetched later: the older message and the latest itself change nothing', () => {
    const [m1, m2] = [incoming(5), incoming(5)];
    putGroups([group(5, { name: 'Quiet corner', unread_count: 2, latest_message: m2.message })]);
    putMessages(5, []);
    realtimeGate.close();
    const listener = gatedHandler((payload) => onMessageCreated(context(), payload, 5));
    listener(m1);
    listener(m2);
    realtimeGate.open();
    expect(cachedGroups().find((g) => g.id === 5)).toMatchObject({ unread_count: 2, latest_message: { id: m2.message.id } });
    expect(notify).not.toHaveBeenCalled();
  });

  it.each([
    { event: 'a second older', at: -1, id: +1, counts: false },
    { event: 'at the same time with a lower id', at: 0, id: -1, counts: false },
    { event: 'at the same time with a higher id', at: 0, id: +1, counts: true },
    { event: 'a second newer with a lower id', at: +1, id: -1, counts: true },
  ])('a message $event than the latest one: counted $counts', ({ at, id, counts }) => {
    // Ids of their own, on both sides of the latest one.
    nextId += 10;
    const base = nextId - 5;
    const latest = message(base, { chat_group_id: 5, created_at: timeOf(base) });
    putGroups([group(5, { name: 'Quiet corner', unread_count: 2, latest_message: latest })]);
    const event = message(base + id, { chat_group_id: 5, created_at: timeOf(base + at) });
    onMessageCreated(context(), { message: event }, 5);
    expect(cachedGroups().find((g) => g.id === 5)).toMatchObject({
      unread_count: counts ? 3 : 2,
      latest_message: { id: counts ? base + id : base },
    });
    expect(notify).toHaveBeenCalledTimes(counts ? 1 : 0);
  });

  it('waits in the closed gate and is dropped on replay when the sender turned out blocked', () => {
    realtimeGate.close();
    const listener = gatedHandler((payload) => onMessageCreated(context(), payload, 5));
    listener(incoming(5, { user: { id: 9, name: 'Gus' } }));
    listener(incoming(5, { user: { id: 3, name: 'Cal' } }));
    listener({ junk: true });
    expect(unread(5)).toBe(2);
    setBlocked(9, true);
    realtimeGate.open();
    expect(unread(5)).toBe(3);
    expect(notify.mock.calls.map(([title]) => title)).toEqual(['Cal · Quiet corner']);
  });
});

describe('parsing and memory', () => {
  it('reads a wrapped or bare message, rejects junk, and drops a quote of a blocked member', () => {
    setBlocked(9, true);
    const quoted = message(50, { reply_to: { id: 4, user: { id: 9, name: 'Gus' }, type: 'text' } });
    expect(parseRealtimeMessage({ message: quoted })?.reply_to).toBeNull();
    expect(parseRealtimeMessage(message(51))?.id).toBe(51);
    expect(parseRealtimeMessage({ message: { id: 'x' } })).toBeNull();
    expect(parseRealtimeMessage(null)).toBeNull();
  });

  it('remembers the last 1,000 created ids', () => {
    const base = 900_000;
    expect(rememberMessageId(base)).toBe(true);
    expect(rememberMessageId(base)).toBe(false);
    for (let i = 1; i <= 1_000; i++) rememberMessageId(base + i);
    expect(rememberMessageId(base)).toBe(true);
    expect(rememberMessageId(base + 1_000)).toBe(false);
  });
});

describe('updates, deletions, reactions and typing', () => {
  it('an update of a message the member just deleted is ignored; others merge', () => {
    putMessages(5, [slice([1, 2, 3])]);
    markDeletedLocally(3);
    onMessageUpdated(context(), { message: message(3, { chat_group_id: 5, content: 'back again' }) }, 5);
    onMessageUpdated(context(), { message: message(2, { chat_group_id: null, content: 'edited' }) }, 5);
    const byId = new Map(cachedMessages(5)!.pages[0]!.messages.map((m) => [m.id, m]));
    expect(byId.get(3)!.content).toBe('message 3');
    expect(byId.get(2)!.content).toBe('edited');
  });

  it('a deletion without chat_group_id tombstones the message in the channel\'s group; later reactions change nothing', () => {
    putMessages(5, [slice([1, 2, 4])]);
    onMessageDeleted(context(), { id: '4' }, 5);
    onMessageReactions(context(), { id: 4, reactions: [{ emoji: '👍', count: 1, user_ids: [2] }] }, 5);
    onMessageReactions(context(), { id: 2, chat_group_id: 5, reactions: [{ emoji: '🎉', count: 1, user_ids: [2] }, { bad: 1 }] }, 5);
    onMessageDeleted(context(), { id: 'abc' }, 5);
    const byId = new Map(cachedMessages(5)!.pages[0]!.messages.map((m) => [m.id, m]));
    expect(byId.get(4)).toMatchObject({ is_deleted: true, content: null, reactions: [] });
    expect(byId.get(2)!.reactions.map((r) => r.emoji)).toEqual(['🎉']);
  });

  it("typing from the member's own id, a blocked member or a bad id is ignored", () => {
    setBlocked(9, true);
    onTyping(context(), { user: { id: ME, name: 'Ada' } }, 6);
    onTyping(context(), { user: { id: 9, name: 'Gus' } }, 6);
    onTyping(context(), { user: { id: 'x' } }, 6);
    onTyping(context(), { chat_group_id: 6, user: { id: 3, name: 7 } }, 99);
    expect(typingEntries(6)).toEqual([expect.objectContaining({ id: 3, name: 'Someone' })]);
    expect(typingEntries(99)).toHaveLength(0);
  });
});
