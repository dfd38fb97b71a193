import { useNavigate } from '@tanstack/react-router';
import { useCallback } from 'react';
import type { Notification } from '../../foundation/schemas';
import { isNotificationRead, openNotification, type NotificationRoute } from './describe';

/** A click on a row: an unread notification is marked read, then it opens. */
export function useOpenNotification(markRead: (id: string) => void, before?: () => void) {
  const navigate = useNavigate();
  return useCallback(
    (notification: Notification) => {
      before?.();
      if (!isNotificationRead(notification)) markRead(notification.notification_id);
      openNotification(notification, (route: NotificationRoute) => navigate(route)).catch(() => {
        // The opener refused the address; the row stays where it is.
      });
    },
    [before, markRead, navigate],
  );
}
