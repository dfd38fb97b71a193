// The page "/notifications": all or unread notifications, endlessly scrolled,
// with per-row read marking and deletion.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { meKey } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import { classNames } from '../../foundation/format';
import { useMe } from '../../foundation/me';
import { allNotificationsKey, type NotificationFilter } from '../../foundation/notifications-api';
import { CountBadge } from '../../foundation/ui/CountBadge';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { BellIcon, RefreshIcon } from '../../foundation/ui/icons';
import { PageHeader } from '../../foundation/ui/PageHeader';
import { SegmentedTabs } from '../../foundation/ui/SegmentedTabs';
import { PageSpinner, Spinner } from '../../foundation/ui/Spinner';
import { uniqueNotifications } from './caches';
import { isNotificationRead, NOTIFICATIONS_EMPTY_BODY } from './describe';
import {
  useDeleteNotification,
  useMarkAllNotificationsRead,
  useMarkNotificationRead,
  useMarkNotificationUnread,
} from './mutations';
import { NotificationRow } from './NotificationRow';
import { useNotifications } from './queries';
import { useOpenNotification } from './use-open-notification';
import './notifications.css';

const TABS = [
  { value: 'all', label: 'All' },
  { value: 'unread', label: 'Unread' },
] as const satisfies readonly { value: NotificationFilter; label: string }[];

export function NotificationsPage() {
  const [tab, setTab] = useState<NotificationFilter>('all');
  const client = useQueryClient();
  const me = useMe();
  const list = useNotifications(tab);
  const rows = uniqueNotifications(list.data);
  const unreadCount = me.data?.unread_count ?? 0;

  const markRead = useMarkNotificationRead({ refreshMeOnError: true });
  const markAll = useMarkAllNotificationsRead();
  const refetchShown = () => list.refetch();
  const markUnread = useMarkNotificationUnread(refetchShown);
  const remove = useDeleteNotification(refetchShown);
  const open = useOpenNotification(markRead.mutate);

  const sentinel = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = list;
  useEffect(() => {
    const element = sentinel.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting) && hasNextPage && !isFetchingNextPage) void fetchNextPage();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage, rows.length]);

  const canMarkAll = (unreadCount > 0 || rows.some((n) => !isNotificationRead(n))) && !markAll.isPending;
  const refreshing = list.isFetching && !list.isFetchingNextPage;
  const refresh = () => {
    void client.invalidateQueries({ queryKey: allNotificationsKey() });
    void client.invalidateQueries({ queryKey: meKey() });
  };

  let body;
  if (list.isPending) {
    body = <PageSpinner />;
  } else if (list.isError && rows.length === 0) {
    body = <ErrorState message={errorMessage(list.error)} onRetry={() => void list.refetch()} />;
  } else if (rows.length === 0) {
    body = (
      <EmptyState
        icon={<BellIcon />}
        title={tab === 'unread' ? "You're all caught up" : 'No notifications yet'}
        body={NOTIFICATIONS_EMPTY_BODY}
      />
    );
  } else {
    body = (
      <ul className="nc-list nc-list-page">
        {rows.map((notification) => (
          <NotificationRow
            key={notification.notification_id}
            notification={notification}
            variant="page"
            onOpen={open}
            onToggleRead={(n) =>
              isNotificationRead(n) ? markUnread.mutate(n.notification_id) : markRead.mutate(n.notification_id)
            }
            onDelete={(n) => remove.mutate(n.notification_id)}
          />
        ))}
      </ul>
    );
  }

  return (
    <div className="nc-page">
      <PageHeader title="Notifications">
        <span className="nc-tabs">
          <SegmentedTabs value={tab} onChange={setTab} options={TABS} />
          <CountBadge count={unreadCount} />
        </span>
        <button type="button" className="nc-mark-all" disabled={!canMarkAll} onClick={() => markAll.mutate()}>
          Mark all read
        </button>
        <button
          type="button"
          className="nc-refresh"
          aria-label="Refresh"
          title="Refresh"
          disabled={refreshing}
          onClick={refresh}
        >
          <RefreshIcon className={classNames(refreshing && 'animate-spin')} />
        </button>
      </PageHeader>
      <div className="nc-page-body">
        {body}
        {list.isFetchingNextPage && (
          <div className="nc-more">
            <Spinner />
          </div>
        )}
        <div ref={sentinel} className="nc-sentinel" aria-hidden="true" />
      </div>
    </div>
  );
}
