// What each realtime chat event does to the caches, the unread counts, the
// typing line and the desktop alerts. The live sync feeds them through the gate.
import { isRecord } from '../foundation/is-record';
import { showDesktopNotification } from '../foundation/platform';
import { lenientArray, messageSchema, reactionSchema, type ChatGroup, type Message } from '../foundation/schemas';
import { activeChat } from './active-chat';
import { alertPrefsStore, shouldAlert } from './alert-prefs';
import { isBlocked } from './blocks';
import {
  appendAtLiveEdge,
  byTimeThenId,
  deleteMessageLocally,
  mergeServerMessage,
  updateGroupInLists,
  updateMessageEverywhere,
} from './cache-editors';
import { realtimeGate } from './gate';
import { messagePreview } from './message-text';
import { clearTyping, setTyping } from './typing';
import { bumpMessageVersion, isDeletedLocally, markDeletedLocally } from './versions';

export const REALTIME_EVENTS = {
  created: '.message-created',
  updated: '.message-updated',
  deleted: '.message-deleted',
  reactions: '.message-reactions',
  typing: '.typing',
} as const;

export type RealtimeEventKey = keyof typeof REALTIME_EVENTS;

export const SEEN_IDS_LIMIT = 1_000;

export function groupChannelName(groupId: number): string {
  return `App.Models.Group.${groupId}`;
}

/** What the handlers read at the moment an event is applied, never a stale copy. */
export interface SyncContext {
  myId(): number | null;
  openGroupId(): number | null;
  /** The loaded groups of the unfiltered list. */
  groups(): readonly ChatGroup[];
}

const seenIds = new Set<number>();

/** False when the message was handled already; remembers the newest ids only. */
export function rememberMessageId(id: number): boolean {
  if (seenIds.has(id)) return false;
  seenIds.add(id);
  if (seenIds.size > SEEN_IDS_LIMIT) {
    const oldest = seenIds.values().next();
    if (!oldest.done) seenIds.delete(oldest.value);
  }
  return true;
}

export function parseRealtimeMessage(payload: unknown): Message | null {
  const raw = isRecord(payload) && 'message' in payload ? payload.message : payload;
  const parsed = messageSchema.safeParse(raw);
  if (!parsed.success) return null;
  const message = parsed.data;
  if (message.reply_to && isBlocked(message.reply_to.user?.id)) return { ...message, reply_to: null };
  return message;
}

/** A listener that waits for the gate and never lets a handler's fault escape. */
export function gatedHandler(handler: (payload: unknown) => void): (payload: unknown) => void {
  return (payload) => {
    try {
      realtimeGate.run(() => {
        try {
          handler(payload);
        } catch {
          // A malformed event is dropped; the next one is handled as usual.
        }
      });
    } catch {
      // Nothing a queued event does may break the connection's listener.
    }
  };
}

function payloadNumber(value: unknown): number {
  return typeof value === 'number' || (typeof value === 'string' && value.trim() !== '') ? Number(value) : NaN;
}

/** The group a payload names, when it names a usable one; else the channel's. */
function payloadGroup(payload: Record<string, unknown>, channelGroup: number): number {
  const named = payloadNumber(payload.chat_group_id);
  return Number.isFinite(named) && named !== 0 ? named : channelGroup;
}

function hasFocus(): boolean {
  return typeof document !== 'undefined' && document.hasFocus();
}

function alertFor(message: Message, groupName: string): void {
  if (alertPrefsStore.get().hidePreviews) {
    void showDesktopNotification('Brindlemoor', `New message in ${groupName}`);
    return;
  }
  const sender = message.user?.name || 'Someone';
  void showDesktopNotification(`${sender} · ${groupName}`, messagePreview(message));
}

export function onMessageCreated(ctx: SyncContext, payload: unknown, channelGroup: number): void {
  const message = parseRealtimeMessage(payload);
  if (!message || isBlocked(message.user?.id) || !rememberMessageId(message.id)) return;
  const groupId = message.chat_group_id || channelGroup;
  const senderId = message.user?.id ?? null;
  if (senderId !== null) clearTyping(groupId, senderId);

  const myId = ctx.myId();
  const mine = myId !== null && myId === senderId;
  const focusedOpen = ctx.openGroupId() === groupId && hasFocus();
  const atBottom = focusedOpen && activeChat.groupId === groupId && activeChat.atBottom;

  if (appendAtLiveEdge(groupId, message) === 'duplicate') return;

  // An event replayed after the gate opens, or one a list fetched meanwhile was
  // composed after, is no newer than that list's latest message: the list
  // counted it already. The same holds when the change is applied again to a
  // list fetch that was on its way.
  const newerThanLatest = (group: ChatGroup) => !group.latest_message || byTimeThenId(message, group.latest_message) > 0;
  const listed = ctx.groups().find((group) => group.id === groupId);
  const isNew = !listed || newerThanLatest(listed);
  updateGroupInLists(groupId, (group) => {
    if (!newerThanLatest(group)) return group;
    const unread = mine || atBottom ? group.unread_count : (group.unread_count ?? 0) + 1;
    return { ...group, latest_message: message, unread_count: unread };
  });

  if (!isNew || mine || focusedOpen) return;
  if (!shouldAlert({ groupId, content: message.content, myId, level: listed?.notification_level ?? null })) return;
  alertFor(message, listed?.name ?? 'a group');
}

export function onMessageUpdated(_ctx: SyncContext, payload: unknown, channelGroup: number): void {
  const message = parseRealtimeMessage(payload);
  if (!message || isDeletedLocally(message.id)) return;
  bumpMessageVersion(message.id);
  const groupId = message.chat_group_id || channelGroup;
  if (message.is_deleted) {
    markDeletedLocally(message.id);
    deleteMessageLocally(groupId, message.id);
  } else {
    mergeServerMessage(groupId, message);
  }
}

export function onMessageDeleted(_ctx: SyncContext, payload: unknown, channelGroup: number): void {
  if (!isRecord(payload)) return;
  const id = payloadNumber(payload.id);
  if (!Number.isFinite(id)) return;
  markDeletedLocally(id);
  deleteMessageLocally(payloadGroup(payload, channelGroup), id);
}

const reactionListSchema = lenientArray(reactionSchema);

export function onMessageReactions(_ctx: SyncContext, payload: unknown, channelGroup: number): void {
  if (!isRecord(payload)) return;
  const id = payloadNumber(payload.id);
  if (!Number.isFinite(id) || isDeletedLocally(id)) return;
  const reactions = reactionListSchema.parse(payload.reactions);
  bumpMessageVersion(id);
  updateMessageEverywhere(payloadGroup(payload, channelGroup), id, (message) => ({ ...message, reactions }));
}

export function onTyping(ctx: SyncContext, payload: unknown, channelGroup: number): void {
  if (!isRecord(payload) || !isRecord(payload.user)) return;
  const userId = payloadNumber(payload.user.id);
  if (!Number.isFinite(userId) || userId === ctx.myId() || isBlocked(userId)) return;
  const name = typeof payload.user.name === 'string' ? payload.user.name : undefined;
  setTyping(payloadGroup(payload, channelGroup), { id: userId, name });
}

export const REALTIME_HANDLERS: Readonly<
  Record<RealtimeEventKey, (ctx: SyncContext, payload: unknown, channelGroup: number) => void>
> = {
  created: onMessageCreated,
  updated: onMessageUpdated,
  deleted: onMessageDeleted,
  reactions: onMessageReactions,
  typing: onTyping,
};
