import { z } from 'zod';
import { optionalNumberSchema, optionalTextSchema } from './conversions';

export const NotificationType = {
  CommentOnPost: 1,
  ChatMention: 2,
  NewEvent: 3,
  EventReminder: 4,
  DailyChatActivity: 6,
  PostMention: 8,
  CommentMention: 9,
  CommentReply: 10,
} as const;
export type NotificationTypeId = (typeof NotificationType)[keyof typeof NotificationType];

export const notificationSchema = z.looseObject({
  notification_id: z.string(),
  type_id: optionalNumberSchema,
  type: optionalTextSchema,
  timestamp: optionalTextSchema,
  created_at: optionalTextSchema,
  read_at: optionalTextSchema,
  post_id: optionalNumberSchema,
  comment_id: optionalNumberSchema,
  parent_id: optionalNumberSchema,
  comment_text: optionalTextSchema,
  commenter_id: optionalNumberSchema,
  commenter_name: optionalTextSchema,
  message_id: optionalNumberSchema,
  sender_id: optionalNumberSchema,
  sender_name: optionalTextSchema,
  chat_group_id: optionalNumberSchema,
  chat_group_name: optionalTextSchema,
  author_id: optionalNumberSchema,
  author_name: optionalTextSchema,
  replier_id: optionalNumberSchema,
  replier_name: optionalTextSchema,
  event_id: optionalNumberSchema,
  event_name: optionalTextSchema,
  event_type: optionalTextSchema,
  reminder_minutes: optionalNumberSchema,
  url: optionalTextSchema,
});
export type Notification = z.output<typeof notificationSchema>;

export const presignedUploadSchema = z.object({
  file_path: z.string(),
  presigned_url: z.string(),
  headers: z.record(z.string(), z.string()).default(() => ({})),
});
export type PresignedUpload = z.output<typeof presignedUploadSchema>;

