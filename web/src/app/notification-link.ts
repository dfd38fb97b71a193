// Notification links and the web site's links carry the notification they came
// from; following one marks it read on the side, without holding up the page.
import { meQueryKey } from '../foundation/account-api';
import { markNotificationRead } from '../foundation/notifications-api';
import { queryClient } from '../foundation/query-client';

export function markNotificationReadFromLink(notificationId: unknown): void {
  if (typeof notificationId !== 'string' || notificationId === '') return;
  markNotificationRead(notificationId).then(
    () => {
      void queryClient.invalidateQueries({ queryKey: meQueryKey });
      void queryClient.invalidateQueries({ queryKey: ['notifications'] });
    },
    () => {
      // The notification stays unread; the link was followed all the same.
    },
  );
}
