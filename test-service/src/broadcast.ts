// The chat events sent on a group's public channel whenever the REST side
// changes a message. The sender's own socket (X-Socket-ID) is left out.
import type { ServiceContext } from './context';
import { messageRecord, reactionList } from './data/records';
import type { MessageRow } from './data/types';

export const groupChannel = (groupId: number) => `App.Models.Group.${groupId}`;

export const EVENTS = {
  created: 'message-created',
  updated: 'message-updated',
  deleted: 'message-deleted',
  reactions: 'message-reactions',
  typing: 'typing',
} as const;

export function broadcastCreated(ctx: ServiceContext, message: MessageRow, except: string | null): void {
  ctx.realtime.publish(groupChannel(message.chat_group_id), EVENTS.created, { message: messageRecord(ctx, message, null) }, except);
}

export function broadcastUpdated(ctx: ServiceContext, message: MessageRow, except: string | null): void {
  ctx.realtime.publish(groupChannel(message.chat_group_id), EVENTS.updated, { message: messageRecord(ctx, message, null) }, except);
}

export function broadcastDeleted(ctx: ServiceContext, message: MessageRow, except: string | null): void {
  ctx.realtime.publish(groupChannel(message.chat_group_id), EVENTS.deleted, { id: message.id, chat_group_id: message.chat_group_id }, except);
}

export function broadcastReactions(ctx: ServiceContext, message: MessageRow, except: string | null): void {
  ctx.realtime.publish(
    groupChannel(message.chat_group_id),
    EVENTS.reactions,
    { id: message.id, chat_group_id: message.chat_group_id, reactions: reactionList(message) },
    except,
  );
}

export function broadcastTyping(ctx: ServiceContext, groupId: number, user: { id: number; name: string | null }, except: string | null): void {
  ctx.realtime.publish(groupChannel(groupId), EVENTS.typing, { chat_group_id: groupId, user: { id: user.id, name: user.name } }, except);
}
