// In-app notifications that members' own actions cause: mentions in chat,
// posts and comments, comments on one's post and replies to one's comment.
import { randomUUID } from 'node:crypto';
import { isoNow, type ServiceContext } from '../context';
import type { CommentRow, GroupRow, MessageRow, PostRow, UserRow } from './types';

export const NOTIFICATION_TYPES = {
  CommentOnPost: 1,
  ChatMention: 2,
  NewEvent: 3,
  EventReminder: 4,
  DailyChatActivity: 6,
  PostMention: 8,
  CommentMention: 9,
  CommentReply: 10,
} as const;

export type NotificationTypeName = keyof typeof NOTIFICATION_TYPES;

const MENTION = /@\[([0-9]+):([^\]]*)\]/g;

/** The member ids that mention markup names, each once. */
export function mentionedIds(content: string): number[] {
  return [...new Set([...content.matchAll(MENTION)].map((match) => Number(match[1])))];
}

export function addNotification(
  ctx: ServiceContext,
  userId: number,
  type: NotificationTypeName,
  fields: Record<string, string | number | null>,
  createdAt = isoNow(ctx),
): void {
  const id = randomUUID();
  ctx.store.notifications.set(id, {
    notification_id: id,
    user_id: userId,
    type_id: NOTIFICATION_TYPES[type],
    type,
    created_at: createdAt,
    read_at: null,
    fields,
  });
}

type MentionTarget =
  | { kind: 'chat'; group: GroupRow; message: MessageRow }
  | { kind: 'post'; post: PostRow }
  | { kind: 'comment'; post: PostRow; comment: CommentRow };

/** Whether `recipient` wants to hear of `author` at all (not when it blocked them). */
function reaches(ctx: ServiceContext, recipientId: number, author: UserRow): boolean {
  return recipientId !== author.id && ctx.store.users.has(recipientId) && !ctx.store.blockedBy(recipientId).has(author.id);
}

export function notifyMentions(ctx: ServiceContext, content: string, author: UserRow, target: MentionTarget): number[] {
  const notified: number[] = [];
  for (const userId of mentionedIds(content)) {
    if (!reaches(ctx, userId, author)) continue;
    if (target.kind === 'chat') {
      if (!target.group.member_ids.has(userId)) continue;
      addNotification(ctx, userId, 'ChatMention', {
        message_id: target.message.id,
        sender_id: author.id,
        sender_name: author.name,
        chat_group_id: target.group.id,
        chat_group_name: target.group.name,
      });
    } else if (target.kind === 'post') {
      addNotification(ctx, userId, 'PostMention', { post_id: target.post.id, author_id: author.id, author_name: author.name });
    } else {
      addNotification(ctx, userId, 'CommentMention', {
        post_id: target.post.id,
        comment_id: target.comment.id,
        parent_id: target.comment.parent_id,
        commenter_id: author.id,
        commenter_name: author.name,
        comment_text: target.comment.content,
      });
    }
    notified.push(userId);
  }
  return notified;
}

/** The post's author hears of a new comment, the parent's author of a reply; a mention already told them. */
export function notifyComment(ctx: ServiceContext, post: PostRow, comment: CommentRow, author: UserRow): void {
  const told = new Set(notifyMentions(ctx, comment.content, author, { kind: 'comment', post, comment }));
  const parent = comment.parent_id !== null ? ctx.store.comments.get(comment.parent_id) : undefined;
  if (parent && !told.has(parent.user_id) && reaches(ctx, parent.user_id, author)) {
    addNotification(ctx, parent.user_id, 'CommentReply', {
      post_id: post.id,
      comment_id: comment.id,
      parent_id: parent.id,
      replier_id: author.id,
      replier_name: author.name,
      comment_text: comment.content,
    });
    told.add(parent.user_id);
  }
  if (!told.has(post.user_id) && reaches(ctx, post.user_id, author)) {
    addNotification(ctx, post.user_id, 'CommentOnPost', {
      post_id: post.id,
      comment_id: comment.id,
      parent_id: comment.parent_id,
      commenter_id: author.id,
      commenter_name: author.name,
      comment_text: comment.content,
    });
  }
}
