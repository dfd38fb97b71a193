import { z } from 'zod';
import { isRecord } from '../is-record';
import {
  flagDefault,
  idSchema,
  lenientArray,
  lenientIntSchema,
  lenientTextSchema,
  optionalNumberSchema,
  optionalTextSchema,
} from './conversions';
import { userSummarySchema } from './users';

export const reactionSchema = z.object({
  emoji: z.string().min(1),
  count: idSchema.catch(0),
  user_ids: lenientArray(idSchema),
});
export type Reaction = z.output<typeof reactionSchema>;

export const reactionsResultSchema = z.object({
  id: idSchema.optional(),
  reactions: lenientArray(reactionSchema),
});
export type ReactionsResult = z.output<typeof reactionsResultSchema>;

export const replyToSchema = z.object({
  id: idSchema,
  user: z
    .object({ id: idSchema, name: optionalTextSchema, has_emberline: flagDefault(false) })
    .nullish()
    .catch(null),
  type: z.string().catch('text'),
  content: lenientTextSchema,
  media_url: lenientTextSchema,
  thumbnail_url: lenientTextSchema,
  duration_ms: lenientIntSchema,
  is_deleted: flagDefault(false),
});
export type ReplyTo = z.output<typeof replyToSchema>;

export const linkPreviewSchema = z.object({
  url: z.string(),
  title: lenientTextSchema,
  description: lenientTextSchema,
  image_url: lenientTextSchema,
  site_name: lenientTextSchema,
});
export type LinkPreview = z.output<typeof linkPreviewSchema>;

const PLACEHOLDER_SENDER = {
  id: 0,
  name: null,
  profile_image_url: null,
  job_title: null,
  company: null,
  location: null,
  bio: null,
  is_partner: null,
  has_emberline: false,
};

/** The sender of a message: a value that is not an object stands for an unknown member. */
export const messageUserSchema = z.preprocess(
  (value) => (isRecord(value) ? value : { id: 0 }),
  userSummarySchema,
);

export const MESSAGE_TYPES = ['text', 'image', 'video', 'audio'] as const;

const messageFields = z.object({
  id: idSchema,
  chat_group_id: optionalNumberSchema.catch(null),
  user_id: optionalNumberSchema.catch(null),
  user: messageUserSchema.catch(() => ({ ...PLACEHOLDER_SENDER })),
  type: z.enum(MESSAGE_TYPES).catch('text'),
  content: lenientTextSchema,
  media_url: lenientTextSchema,
  thumbnail_url: lenientTextSchema,
  duration_ms: lenientIntSchema,
  waveform: lenientArray(idSchema).nullish().catch(null),
  width: lenientIntSchema,
  height: lenientIntSchema,
  transcript: lenientTextSchema,
  reply_to: replyToSchema.nullish().catch(null),
  reactions: lenientArray(reactionSchema).catch(() => []),
  link_preview: linkPreviewSchema.nullish().catch(null),
  edited_at: lenientTextSchema,
  is_deleted: flagDefault(false),
  created_at: lenientTextSchema,
  updated_at: lenientTextSchema,
  read_at: lenientTextSchema,
  is_read: z.boolean().nullish().catch(null),
});

/** A message; one that names only `user_id` gets a sender with that id. */
export const messageSchema = z.preprocess((value) => {
  if (isRecord(value) && 'user_id' in value && !('user' in value)) {
    return { ...value, user: { id: value.user_id } };
  }
  return value;
}, messageFields);
export type Message = z.output<typeof messageSchema>;

export const NOTIFICATION_LEVELS = ['all', 'mentions', 'none'] as const;
export const notificationLevelSchema = z.enum(NOTIFICATION_LEVELS);
export type NotificationLevel = z.output<typeof notificationLevelSchema>;

export const chatGroupSchema = z.object({
  id: idSchema,
  name: z.string(),
  description: optionalTextSchema,
  locked: flagDefault(false),
  order: optionalNumberSchema,
  unread_count: idSchema.default(0),
  icon_url: optionalTextSchema,
  notification_level: notificationLevelSchema.catch('all'),
  latest_message: messageSchema.nullish().catch(null),
  created_at: optionalTextSchema,
  updated_at: optionalTextSchema,
});
export type ChatGroup = z.output<typeof chatGroupSchema>;

export const messagesMetaSchema = z.object({
  limit: optionalNumberSchema,
  count: optionalNumberSchema,
  has_more_before: z.boolean().default(false),
  has_more_after: z.boolean().default(false),
  oldest_id: optionalNumberSchema,
  newest_id: optionalNumberSchema,
});
export type MessagesMeta = z.output<typeof messagesMetaSchema>;

/** A page of messages: messages that fail are dropped, not the page. */
export const messagesPageSchema = z.object({
  data: lenientArray(messageSchema),
  meta: messagesMetaSchema.nullish().catch(null),
});
export type MessagesPage = z.output<typeof messagesPageSchema>;

export interface MessageSlice {
  messages: Message[];
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  missingTarget?: boolean;
}
