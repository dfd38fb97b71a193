// The notification lists: one infinite list per tab, pages 1, 2, … .
import { useInfiniteQuery } from '@tanstack/react-query';
import {
  fetchNotifications,
  notificationsKey,
  NOTIFICATIONS_STALE_TIME_MS,
  type NotificationFilter,
} from '../../foundation/notifications-api';

export function useNotifications(filter: NotificationFilter, enabled = true) {
  return useInfiniteQuery({
    queryKey: notificationsKey(filter),
    queryFn: ({ pageParam }) => fetchNotifications(pageParam, filter === 'unread'),
    initialPageParam: 1,
    getNextPageParam: (last) => (last.current_page < last.last_page ? last.current_page + 1 : undefined),
    staleTime: NOTIFICATIONS_STALE_TIME_MS,
    enabled,
  });
}
