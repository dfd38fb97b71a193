// What each kind of in-app notification says, where a click on it leads, and
// which ones open a page outside the program.
import { PARTNER_EVENTS_URL } from '../../foundation/config';
import { stripMentionMarkup } from '../../foundation/mentions';
import { openExternal } from '../../foundation/platform';
import { NotificationType, type Notification } from '../../foundation/schemas';
import { safeHttpUrl } from '../../foundation/url-safety';

export interface NotificationText {
  title: string;
  body: string;
  /** The name on the avatar; absent when no member acted. */
  actor?: string;
  clickable: boolean;
}

export type NotificationRoute =
  | { to: '/post/$postId'; params: { postId: string }; search: { comment?: number; parent?: number } }
  | { to: '/chat/$groupId'; params: { groupId: string }; search: { message?: number } }
  | { to: '/chat' };

export type Navigate = (route: NotificationRoute) => unknown;

export const NOTIFICATIONS_POPOVER_LIMIT = 8;
export const NOTIFICATIONS_EMPTY_BODY = 'Mentions and comments show up here.';

function name(text: string | null | undefined): string {
  return text ? text : 'Someone';
}

function isSet(value: number | null | undefined): value is number {
  return value !== null && value !== undefined;
}

export function typeOf(notification: Notification): number {
  return notification.type_id ?? 0;
}

export function isNotificationRead(notification: Notification): boolean {
  return Boolean(notification.read_at);
}

function eventKind(eventType: string | null | undefined): string {
  if (eventType === 'online') return 'Online';
  if (eventType === 'in_person') return 'In-person';
  return 'New';
}

export function describeNotification(n: Notification): NotificationText {
  const hasPost = isSet(n.post_id);
  switch (typeOf(n)) {
    case NotificationType.CommentOnPost: {
      const who = name(n.commenter_name);
      const text = n.comment_text ? stripMentionMarkup(n.comment_text) : '';
      return {
        title: 'New comment on your post',
        body: text ? `${who} commented: ${text}` : `${who} commented on your post.`,
        actor: who,
        clickable: hasPost,
      };
    }
    case NotificationType.ChatMention: {
      const who = name(n.sender_name);
      return {
        title: 'Mentioned in a chat',
        body: `${who} mentioned you in ${n.chat_group_name || 'a chat'}.`,
        actor: who,
        clickable: isSet(n.chat_group_id),
      };
    }
    case NotificationType.NewEvent:
      return {
        title: 'New event available',
        body: `${eventKind(n.event_type)} event: ${n.event_name ?? ''}`.trim(),
        clickable: true,
      };
    case NotificationType.EventReminder: {
      const minutes = n.reminder_minutes;
      const when = minutes ? ` in ${minutes} minutes` : ' soon';
      return {
        title: 'Event starting soon',
        body: `${n.event_name || 'Your event'} starts${when}.`,
        clickable: true,
      };
    }
    case NotificationType.DailyChatActivity:
      return {
        title: 'New activity in your groups',
        body: 'You have new messages in your chat groups.',
        clickable: true,
      };
    case NotificationType.PostMention: {
      const who = name(n.author_name);
      return { title: 'Mentioned in a post', body: `${who} mentioned you in a post.`, actor: who, clickable: hasPost };
    }
    case NotificationType.CommentMention: {
      const who = name(n.commenter_name);
      return {
        title: 'Mentioned in a comment',
        body: `${who} mentioned you in a comment.`,
        actor: who,
        clickable: hasPost,
      };
    }
    case NotificationType.CommentReply: {
      const who = name(n.replier_name);
      const text = n.comment_text ? stripMentionMarkup(n.comment_text) : '';
      return {
        title: 'New reply to your comment',
        body: text ? `${who} replied: ${text}` : `${who} replied to your comment.`,
        actor: who,
        clickable: hasPost,
      };
    }
    default:
      return { title: 'Notification', body: 'You have a new notification.', clickable: false };
  }
}

export function notificationRoute(n: Notification): NotificationRoute | null {
  if (isSet(n.post_id)) {
    const search: { comment?: number; parent?: number } = {};
    if (isSet(n.comment_id)) search.comment = n.comment_id;
    if (isSet(n.parent_id)) search.parent = n.parent_id;
    return { to: '/post/$postId', params: { postId: String(n.post_id) }, search };
  }
  if (isSet(n.chat_group_id)) {
    const search: { message?: number } = {};
    if (isSet(n.message_id)) search.message = n.message_id;
    return { to: '/chat/$groupId', params: { groupId: String(n.chat_group_id) }, search };
  }
  if (typeOf(n) === NotificationType.DailyChatActivity) return { to: '/chat' };
  return null;
}

/**
 * The page an event notification opens in the browser. The address comes from
 * outside, so only an http(s) one is used; anything else (empty, or a scheme
 * such as "javascript:") falls back to the partner's events page.
 */
export function notificationExternalUrl(n: Notification): string | null {
  const type = typeOf(n);
  if (type !== NotificationType.NewEvent && type !== NotificationType.EventReminder) return null;
  return safeHttpUrl(n.url) ?? PARTNER_EVENTS_URL;
}

export async function openNotification(n: Notification, navigate: Navigate): Promise<void> {
  const external = notificationExternalUrl(n);
  if (external) {
    await openExternal(external);
    return;
  }
  const route = notificationRoute(n);
  if (route) await navigate(route);
}
