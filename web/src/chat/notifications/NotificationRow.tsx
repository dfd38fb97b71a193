// One notification as the page and the popover show it.
import { formatRelativeTime, classNames } from '../../foundation/format';
import type { Notification } from '../../foundation/schemas';
import { describeNotification, isNotificationRead, typeOf } from './describe';
import { NotificationAvatar } from './NotificationAvatar';

export interface NotificationRowProps {
  notification: Notification;
  variant: 'page' | 'popover';
  onOpen: (notification: Notification) => void;
  onToggleRead?: (notification: Notification) => void;
  onDelete?: (notification: Notification) => void;
}

export function NotificationRow({ notification, variant, onOpen, onToggleRead, onDelete }: NotificationRowProps) {
  const text = describeNotification(notification);
  const read = isNotificationRead(notification);
  const content = (
    <>
      <span className={classNames('nc-dot', !read && 'nc-dot-unread')} aria-hidden="true" />
      <NotificationAvatar type={typeOf(notification)} name={text.actor ?? text.title} />
      <span className="nc-text">
        <span className={classNames('nc-title', !read && 'nc-title-unread')}>{text.title}</span>
        <span className="nc-body">{text.body}</span>
        <span className="nc-time">{formatRelativeTime(notification.timestamp ?? notification.created_at)}</span>
      </span>
    </>
  );
  return (
    <li className={classNames('nc-row', `nc-row-${variant}`, !read && 'nc-row-unread', text.clickable && 'nc-row-clickable')}>
      {text.clickable ? (
        <button type="button" className="nc-row-main" onClick={() => onOpen(notification)}>
          {content}
        </button>
      ) : (
        <div className="nc-row-main">{content}</div>
      )}
      {(onToggleRead || onDelete) && (
        <span className="nc-row-actions">
          {onToggleRead && (
            <button type="button" className="nc-row-action" onClick={() => onToggleRead(notification)}>
              {read ? 'Mark unread' : 'Mark read'}
            </button>
          )}
          {onDelete && (
            <button type="button" className="nc-row-action nc-row-action-delete" onClick={() => onDelete(notification)}>
              Delete
            </button>
          )}
        </span>
      )}
    </li>
  );
}
