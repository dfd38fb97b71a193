// Chat groups and their messages: paging by id, sending, editing, deleting,
// reactions, typing, read receipts, group read and notification levels.
import { z } from 'zod';
import { isoNow, mediaUrl, type ServiceContext } from '../context';
import { forbidden, invalid, invalidField, notFound } from '../http/errors';
import { created, idParam, ok, rawJson, type Router } from '../http/router';
import { pageRequest, paginate, wholeNumber } from '../http/paging';
import { parseOr422 } from '../http/validate';
import { groupRecord, messageRecord, reactionList } from '../data/records';
import type { GroupRow, MessageRow, UserRow } from '../data/types';
import { broadcastCreated, broadcastDeleted, broadcastReactions, broadcastTyping, broadcastUpdated } from '../broadcast';
import { notifyMentions } from '../data/notify';
import { SOCKET_ID } from '../realtime/protocol';
import { id, objectBody } from './rules';
import type { IncomingMessage } from 'node:http';

export const DEFAULT_MESSAGE_LIMIT = 50;
export const MAX_MESSAGE_LIMIT = 100;
const MAX_CONTENT = 5000;
const MAX_WAVEFORM = 256;
const MAX_RECEIPTS = 500;

const mediaSchema = z.object({
  url: z.string({ error: 'The media url field is required.' }).min(1, { error: 'The media url field is required.' }),
  thumbnail: z.string({ error: 'The media thumbnail must be the path of an uploaded file.' }).nullable().optional(),
  width: z.number().int().positive().nullable().optional(),
  height: z.number().int().positive().nullable().optional(),
  duration_ms: z.number().int().nonnegative().nullable().optional(),
  waveform: z
    .array(z.number().min(0).max(100), { error: 'The waveform must be a list of numbers from 0 to 100.' })
    .max(MAX_WAVEFORM, { error: `The waveform may hold at most ${MAX_WAVEFORM} values.` })
    .nullable()
    .optional(),
});

const messageBodySchema = z.object({
  type: z.enum(['text', 'image', 'video', 'audio'], { error: 'The type must be text, image, video or audio.' }).default('text'),
  content: z
    .string({ error: 'The content must be text.' })
    .max(MAX_CONTENT, { error: `The content may not be longer than ${MAX_CONTENT} characters.` })
    .nullable()
    .optional(),
  media: mediaSchema.nullable().optional(),
  reply_to_id: id('reply to id').nullable().optional(),
});

/** The socket named in X-Socket-ID, when it is one; events of this request skip it. */
export function socketOf(req: IncomingMessage): string | null {
  const value = req.headers['x-socket-id'];
  return typeof value === 'string' && SOCKET_ID.test(value) ? value : null;
}

export function chatRoutes(router: Router<UserRow>, ctx: ServiceContext): void {
  const { store } = ctx;

  const memberGroup = (user: UserRow, params: Record<string, string>): GroupRow => {
    const group = store.groups.get(idParam(params, 'groupId', 'Chat group'));
    if (!group || !group.member_ids.has(user.id)) throw notFound('Chat group');
    return group;
  };

  const groupMessage = (group: GroupRow, params: Record<string, string>): MessageRow => {
    const message = store.messages.get(idParam(params, 'messageId', 'Message'));
    if (!message || message.chat_group_id !== group.id) throw notFound('Message');
    return message;
  };

  const ownMessage = (user: UserRow, message: MessageRow, action: string): void => {
    if (message.user_id !== user.id) throw forbidden(`You can only ${action} your own messages.`);
  };

  router.on('GET', 'api/chat-groups', ({ user, query }) => {
    const request = pageRequest(query);
    const search = (query.get('search') ?? '').trim().toLowerCase();
    const groups = [...store.groups.values()]
      .filter((group) => group.member_ids.has(user.id) && (!search || group.name.toLowerCase().includes(search)))
      .sort((a, b) => a.order - b.order || a.id - b.id);
    return ok(paginate(groups, request, (group) => groupRecord(ctx, group, user.id)));
  });

  router.on('GET', 'api/chat-groups/:groupId', ({ user, params }) => ok(groupRecord(ctx, memberGroup(user, params), user.id)));

  router.on('GET', 'api/chat-groups/:groupId/messages', ({ user, params, query }) => {
    const group = memberGroup(user, params);
    const limit = wholeNumber(query.get('limit'), DEFAULT_MESSAGE_LIMIT);
    if (limit === null || limit < 1 || limit > MAX_MESSAGE_LIMIT) {
      throw invalidField('limit', `The limit must be a whole number from 1 to ${MAX_MESSAGE_LIMIT}.`);
    }
    const cursors = (['before_id', 'after_id', 'around_id'] as const).filter((name) => (query.get(name) ?? '') !== '');
    if (cursors.length > 1) throw invalidField(cursors[1]!, 'Give at most one of before_id, after_id and around_id.');
    const cursor = cursors[0];
    const messages = group.messages;
    let start = Math.max(0, messages.length - limit);
    let end = messages.length;
    if (cursor) {
      const target = wholeNumber(query.get(cursor), 0);
      if (target === null) throw invalidField(cursor, `The ${cursor.replace('_', ' ')} must be a message id.`);
      const index = indexOfId(messages, target);
      if (index < 0) throw notFound('Message');
      if (cursor === 'before_id') {
        end = index;
        start = Math.max(0, end - limit);
      } else if (cursor === 'after_id') {
        start = index + 1;
        end = Math.min(messages.length, start + limit);
      } else {
        start = Math.max(0, index - Math.floor((limit - 1) / 2));
        end = Math.min(messages.length, start + limit);
        start = Math.max(0, end - limit);
      }
    }
    const page = messages.slice(start, end);
    return rawJson({
      success: true,
      data: page.map((message) => messageRecord(ctx, message, user.id)),
      meta: {
        limit,
        count: page.length,
        has_more_before: start > 0,
        has_more_after: end < messages.length,
        oldest_id: page[0]?.id ?? null,
        newest_id: page[page.length - 1]?.id ?? null,
      },
    });
  });

  router.on('POST', 'api/chat-groups/:groupId/messages', ({ user, params, body, req }) => {
    const group = memberGroup(user, params);
    if (group.locked) throw forbidden('This group is locked.');
    const request = parseOr422(messageBodySchema, objectBody(body));
    const content = request.content?.trim() ? request.content.trim() : null;
    const media = request.media ?? null;
    if (request.type === 'text') {
      if (!content) throw invalidField('content', 'The content field is required.');
    } else {
      if (!media) throw invalidField('media', `A ${request.type} message needs its media.`);
      if (!ctx.storage.ownedBy(media.url, user.id)) throw invalidField('media.url', 'The media must be a file you uploaded.');
      if (media.thumbnail && !ctx.storage.ownedBy(media.thumbnail, user.id)) {
        throw invalidField('media.thumbnail', 'The thumbnail must be a file you uploaded.');
      }
      if (request.type === 'audio' && content) throw invalidField('content', 'A voice note carries no text.');
    }
    const replyToId = request.reply_to_id ?? null;
    if (replyToId !== null && store.messages.get(replyToId)?.chat_group_id !== group.id) {
      throw invalidField('reply_to_id', 'The message replied to is not in this group.');
    }
    const now = isoNow(ctx);
    const message: MessageRow = {
      id: store.nextId('message'),
      chat_group_id: group.id,
      user_id: user.id,
      type: request.type,
      content,
      media_path: media?.url ?? null,
      thumbnail_path: media?.thumbnail ?? null,
      duration_ms: media?.duration_ms ?? null,
      waveform: media?.waveform ?? null,
      width: media?.width ?? null,
      height: media?.height ?? null,
      transcript: null,
      reply_to_id: replyToId,
      reactions: new Map(),
      link_preview: null,
      edited_at: null,
      is_deleted: false,
      created_at: now,
      updated_at: now,
    };
    store.addMessage(message);
    group.updated_at = now;
    const state = store.membership(user.id, group.id);
    state.read_up_to = message.id;
    state.read_ids.clear();
    if (content) notifyMentions(ctx, content, user, { kind: 'chat', group, message });
    broadcastCreated(ctx, message, socketOf(req));
    return created(messageRecord(ctx, message, user.id));
  });

  router.on('PATCH', 'api/chat-groups/:groupId/messages/:messageId', ({ user, params, body, req }) => {
    const group = memberGroup(user, params);
    const message = groupMessage(group, params);
    ownMessage(user, message, 'edit');
    const { content } = parseOr422(
      z.object({
        content: z
          .string({ error: 'The content field is required.' })
          .max(MAX_CONTENT, { error: `The content may not be longer than ${MAX_CONTENT} characters.` }),
      }),
      objectBody(body),
    );
    if (message.is_deleted) throw invalidField('content', 'A deleted message cannot be edited.');
    if (message.type === 'audio') throw invalidField('content', 'A voice note carries no text.');
    const text = content.trim();
    if (message.type === 'text' && !text) throw invalidField('content', 'The content field is required.');
    const now = isoNow(ctx);
    if ((message.content ?? '') !== text) message.link_preview = null;
    message.content = text || null;
    message.edited_at = now;
    message.updated_at = now;
    broadcastUpdated(ctx, message, socketOf(req));
    return ok(messageRecord(ctx, message, user.id));
  });

  router.on('DELETE', 'api/chat-groups/:groupId/messages/:messageId', ({ user, params, req }) => {
    const group = memberGroup(user, params);
    const message = groupMessage(group, params);
    ownMessage(user, message, 'delete');
    if (!message.is_deleted) {
      message.is_deleted = true;
      message.reactions.clear();
      message.updated_at = isoNow(ctx);
      broadcastDeleted(ctx, message, socketOf(req));
    }
    return ok(null, 'Message deleted.');
  });

  const react = (user: UserRow, message: MessageRow, emoji: string | null): void => {
    if (message.is_deleted) throw invalidField('emoji', 'A deleted message cannot get reactions.');
    for (const [key, userIds] of message.reactions) {
      const rest = userIds.filter((other) => other !== user.id);
      if (rest.length === 0) message.reactions.delete(key);
      else message.reactions.set(key, rest);
    }
    if (emoji !== null) message.reactions.set(emoji, [...(message.reactions.get(emoji) ?? []), user.id]);
  };

  router.on('PUT', 'api/chat-groups/:groupId/messages/:messageId/reaction', ({ user, params, body, req }) => {
    const group = memberGroup(user, params);
    const message = groupMessage(group, params);
    const { emoji } = parseOr422(
      z.object({
        emoji: z
          .string({ error: 'The emoji field is required.' })
          .trim()
          .min(1, { error: 'The emoji field is required.' })
          .max(32, { error: 'The emoji may not be longer than 32 characters.' }),
      }),
      objectBody(body),
    );
    react(user, message, emoji);
    broadcastReactions(ctx, message, socketOf(req));
    return ok({ id: message.id, reactions: reactionList(message) });
  });

  router.on('DELETE', 'api/chat-groups/:groupId/messages/:messageId/reaction', ({ user, params, req }) => {
    const group = memberGroup(user, params);
    const message = groupMessage(group, params);
    react(user, message, null);
    broadcastReactions(ctx, message, socketOf(req));
    return ok({ id: message.id, reactions: reactionList(message) });
  });

  router.on('POST', 'api/chat-groups/:groupId/typing', ({ user, params, req }) => {
    const group = memberGroup(user, params);
    broadcastTyping(ctx, group.id, user, socketOf(req));
    return ok(null);
  });

  router.on('POST', 'api/chat-groups/:groupId/messages/read', ({ user, params, body }) => {
    const group = memberGroup(user, params);
    const { message_ids } = parseOr422(
      z.object({
        message_ids: z
          .array(id('message id'), { error: 'The message ids must be a list of message ids.' })
          .min(1, { error: 'The message ids must name at least one message.' })
          .max(MAX_RECEIPTS, { error: `At most ${MAX_RECEIPTS} message ids at once.` }),
      }),
      objectBody(body),
    );
    const foreign = message_ids.findIndex((messageId) => store.messages.get(messageId)?.chat_group_id !== group.id);
    if (foreign >= 0) throw invalid({ [`message_ids.${foreign}`]: ['The message is not in this group.'] });
    store.readLog.push({ user_id: user.id, group_id: group.id, message_ids: [...message_ids] });
    const state = store.membership(user.id, group.id);
    const now = isoNow(ctx);
    for (const messageId of message_ids) {
      if (messageId > state.read_up_to && !state.read_ids.has(messageId)) state.read_ids.set(messageId, now);
    }
    return ok(null);
  });

  router.on('POST', 'api/chat-groups/:groupId/read', ({ user, params }) => {
    const group = memberGroup(user, params);
    store.readLog.push({ user_id: user.id, group_id: group.id, message_ids: null });
    const state = store.membership(user.id, group.id);
    state.read_up_to = group.messages[group.messages.length - 1]?.id ?? 0;
    state.read_ids.clear();
    return ok(null);
  });

  router.on('PATCH', 'api/chat-groups/:groupId/notification-level', ({ user, params, body }) => {
    const group = memberGroup(user, params);
    const { level } = parseOr422(
      z.object({ level: z.enum(['all', 'mentions', 'none'], { error: 'The level must be all, mentions or none.' }) }),
      objectBody(body),
    );
    store.membership(user.id, group.id).level = level;
    return ok({ level });
  });

  router.on('GET', 'api/chat-groups/:groupId/mentionable-users', ({ user, params, query }) => {
    const group = memberGroup(user, params);
    return ok(mentionables(ctx, [...group.member_ids], user.id, query));
  });

  router.on('GET', 'api/mentionable-users', ({ user, query }) => ok(mentionables(ctx, [...store.users.keys()], user.id, query)));
}

function mentionables(ctx: ServiceContext, ids: number[], selfId: number, query: URLSearchParams) {
  const request = pageRequest(query);
  const q = (query.get('q') ?? '').trim().toLowerCase();
  const members = ids
    .filter((memberId) => memberId !== selfId)
    .map((memberId) => ctx.store.users.get(memberId))
    .filter((member): member is UserRow => member !== undefined && Boolean(member.name))
    .filter((member) => !q || member.name!.toLowerCase().includes(q))
    .sort((a, b) => a.name!.localeCompare(b.name!) || a.id - b.id);
  return paginate(members, request, (member) => ({
    id: member.id,
    name: member.name,
    profile_image_url: mediaUrl(ctx, member.profile_image),
    has_emberline: member.has_emberline,
  }));
}

/** Index of a message id in a list sorted by id, or -1. */
function indexOfId(messages: MessageRow[], id: number): number {
  let low = 0;
  let high = messages.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    const value = messages[mid]!.id;
    if (value === id) return mid;
    if (value < id) low = mid + 1;
    else high = mid - 1;
  }
  return -1;
}
