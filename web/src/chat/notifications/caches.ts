// Edits over every cached notification list at once, so a change shows in the
// page's tabs and the bell's popover alike, and a list fetch already on its
// way does not take it back.
import type { InfiniteData, QueryClient } from '@tanstack/react-query';
import { changeCache } from '../../foundation/cache-changes';
import { allNotificationsKey } from '../../foundation/notifications-api';
import type { Notification, Paginated } from '../../foundation/schemas';

export type NotificationsData = InfiniteData<Paginated<Notification>, number>;

/** fn answers the notification itself when it has the change already, null to take it out. */
export function updateNotificationCaches(
  client: QueryClient,
  fn: (notification: Notification, inUnreadList: boolean) => Notification | null,
): void {
  changeCache<NotificationsData>(client, allNotificationsKey(), (data, key) => {
    if (!data.pages) return data;
    const inUnreadList = key[1] === 'unread';
    let changed = false;
    const pages = data.pages.map((page) => {
      const rows = page.data.flatMap((notification) => {
        const mapped = fn(notification, inUnreadList);
        if (mapped !== notification) changed = true;
        return mapped === null ? [] : [mapped];
      });
      return rows.length === page.data.length && rows.every((row, i) => row === page.data[i]) ? page : { ...page, data: rows };
    });
    return changed ? { ...data, pages } : data;
  });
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
