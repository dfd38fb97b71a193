// Notification links and the web site's links carry the notification they came
// from; following one marks it read on the side, without holding up the page.
import { meKey } from '../foundation/account-api';
import { allNotificationsKey, markNotificationRead } from '../foundation/notifications-api';
import { queryClient } from '../foundation/query-client';

/**
 * The step of every route guard that a notification link opens. Hovering a link
 * preloads its route: only following it marks the notification read.
 */
export function markNotificationReadFromLink({ search, preload }: { search: { notification_id?: unknown }; preload: boolean }): void {
  const notificationId = search.notification_id;
  if (preload || typeof notificationId !== 'string' || notificationId === '') return;
  markNotificationRead(notificationId).then(
    () => {
      void queryClient.invalidateQueries({ queryKey: meKey() });
      void queryClient.invalidateQueries({ queryKey: allNotificationsKey() });
    },
    () => {
      // The notification stays unread; the link was followed all the same.
    },
  );
}
