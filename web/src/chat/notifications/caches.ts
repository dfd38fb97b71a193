// Edits over every cached notification list at once, so a change shows in the
// page's tabs and the bell's popover alike.
import type { InfiniteData, QueryClient } from '@tanstack/react-query';
import { allNotificationsKey } from '../../foundation/notifications-api';
import { mapPageRows } from '../../foundation/optimistic';
import type { Notification, Paginated } from '../../foundation/schemas';

export type NotificationsData = InfiniteData<Paginated<Notification>, number>;

export function updateNotificationCaches(
  client: QueryClient,
  fn: (notification: Notification, inUnreadList: boolean) => Notification | null,
): void {
  for (const [key, data] of client.getQueriesData<NotificationsData>({ queryKey: allNotificationsKey() })) {
    if (!data?.pages) continue;
    const inUnreadList = key[1] === 'unread';
    const next = mapPageRows(data, (rows) =>
      rows.flatMap((notification) => {
        const mapped = fn(notification, inUnreadList);
        return mapped === null ? [] : [mapped];
      }),
    );
    client.setQueryData<NotificationsData>(key, next);
  }
}

/** Every loaded notification once, in page order; the first copy wins. */
export function uniqueNotifications(data: InfiniteData<Paginated<Notification>, unknown> | undefined): Notification[] {
  const seen = new Set<string>();
  const rows: Notification[] = [];
  for (const page of data?.pages ?? []) {
    for (const notification of page.data) {
      if (seen.has(notification.notification_id)) continue;
      seen.add(notification.notification_id);
      rows.push(notification);
    }
  }
  return rows;
}
