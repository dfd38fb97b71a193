import type { ComponentType } from 'react';
import { Avatar } from '../../foundation/ui/Avatar';
import { AtIcon, BellIcon, CalendarIcon, ChatIcon, CommentIcon, ReplyIcon, type IconProps } from '../../foundation/ui/icons';
import { NotificationType } from '../../foundation/schemas';

const BADGES: Readonly<Record<number, ComponentType<IconProps>>> = {
  [NotificationType.CommentReply]: ReplyIcon,
  [NotificationType.CommentOnPost]: CommentIcon,
  [NotificationType.ChatMention]: AtIcon,
  [NotificationType.PostMention]: AtIcon,
  [NotificationType.CommentMention]: AtIcon,
  [NotificationType.NewEvent]: CalendarIcon,
  [NotificationType.EventReminder]: CalendarIcon,
  [NotificationType.DailyChatActivity]: ChatIcon,
};

export function NotificationAvatar({ type, name }: { type: number; name: string }) {
  const Badge = BADGES[type] ?? BellIcon;
  return (
    <span className="nc-avatar">
      <Avatar name={name} size="sm" />
      <span className="nc-avatar-badge">
        <Badge strokeWidth={2.4} />
      </span>
    </span>
  );
}
