// In-app notifications: pages of them, their read state, and marking all read.
import { api } from './api-client';
import { notificationSchema, paginatedSchema, type Notification, type Paginated } from './schemas';

export const NOTIFICATIONS_PAGE_SIZE = 15;
export const NOTIFICATIONS_STALE_TIME_MS = 15_000;
export const MAX_MARK_ALL_PAGES = 1_000;
const MARK_ALL_WORKERS = 4;

export type NotificationFilter = 'all' | 'unread';

/** Prefix of every notification list: the page's tabs and the bell's popover. */
export function allNotificationsKey() {
  return ['notifications'] as const;
}

export function notificationsKey(filter: NotificationFilter) {
  return ['notifications', filter] as const;
}

const notificationsPageSchema = paginatedSchema(notificationSchema);

export function fetchNotifications(page: number, unreadOnly: boolean): Promise<Paginated<Notification>> {
  return api.get('api/notifications', {
    query: { page, per_page: NOTIFICATIONS_PAGE_SIZE, unread: unreadOnly ? 'true' : undefined },
    schema: notificationsPageSchema,
  });
}

function notificationPath(id: string): string {
  return `api/notifications/${encodeURIComponent(id)}`;
}

export async function markNotificationRead(id: string): Promise<void> {
  await api.patch(notificationPath(id), { status: 1 });
}

export async function markNotificationUnread(id: string): Promise<void> {
  await api.patch(notificationPath(id), { status: 2 });
}

export async function deleteNotification(id: string): Promise<void> {
  await api.delete(notificationPath(id));
}

export interface MarkAllReadResult {
  /** Notifications whose read request failed. */
  failed: number;
  /** The walk stopped at the page limit with pages left. */
  incomplete: boolean;
}

/** The ids of every unread notification, read in full before anything is marked, so the pages hold still. */
async function unreadIds(): Promise<{ ids: string[]; incomplete: boolean }> {
  const ids: string[] = [];
  let lastPage = 1;
  for (let page = 1; page <= lastPage; page++) {
    if (page > MAX_MARK_ALL_PAGES) return { ids, incomplete: true };
    const result = await fetchNotifications(page, true);
    for (const notification of result.data) {
      if (!notification.read_at) ids.push(notification.notification_id);
    }
    lastPage = result.last_page;
  }
  return { ids, incomplete: false };
}

export async function markAllNotificationsRead(): Promise<MarkAllReadResult> {
  const walk = await unreadIds();
  const ids = [...new Set(walk.ids)];
  let next = 0;
  let failed = 0;
  const worker = async () => {
    while (next < ids.length) {
      const id = ids[next++]!;
      try {
        await markNotificationRead(id);
      } catch {
        failed += 1;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(MARK_ALL_WORKERS, ids.length) }, worker));
  return { failed, incomplete: walk.incomplete };
}
