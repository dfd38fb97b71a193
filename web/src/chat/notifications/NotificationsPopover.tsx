// The bell's popover: the eight newest notifications beside the sidebar's bell.
import { Link } from '@tanstack/react-router';
import { useEffect, useLayoutEffect, useRef } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { useMe } from '../../foundation/me';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { BellIcon } from '../../foundation/ui/icons';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { useLatest } from '../../foundation/use-latest';
import { uniqueNotifications } from './caches';
import { isNotificationRead, NOTIFICATIONS_EMPTY_BODY, NOTIFICATIONS_POPOVER_LIMIT } from './describe';
import { useMarkAllNotificationsRead, useMarkNotificationRead } from './mutations';
import { NotificationRow } from './NotificationRow';
import { useNotifications } from './queries';
import { useOpenNotification } from './use-open-notification';
import './notifications.css';

export interface NotificationsPopoverProps {
  open: boolean;
  onClose: () => void;
}

const BELL_SELECTOR = '[data-bell]';
const ANCHOR_GAP_PX = 8;

function bell(): HTMLElement | null {
  return document.querySelector<HTMLElement>(BELL_SELECTOR);
}

/** Beside the bell, to its right, bottoms aligned. */
function place(element: HTMLElement): void {
  const anchor = bell()?.getBoundingClientRect();
  const left = anchor ? anchor.right + ANCHOR_GAP_PX : ANCHOR_GAP_PX;
  const bottom = anchor ? Math.max(0, window.innerHeight - anchor.bottom) : ANCHOR_GAP_PX;
  element.style.left = `${left}px`;
  element.style.bottom = `${bottom}px`;
}

export function NotificationsPopover({ open, onClose }: NotificationsPopoverProps) {
  const panel = useRef<HTMLDivElement>(null);
  const me = useMe();
  const list = useNotifications('all', open);
  const markRead = useMarkNotificationRead();
  const markAll = useMarkAllNotificationsRead();
  const openRow = useOpenNotification(markRead.mutate, onClose);
  const onCloseRef = useLatest(onClose);

  useLayoutEffect(() => {
    if (!open) return;
    const element = panel.current;
    if (element) {
      place(element);
      element.focus();
    }
    return () => {
      // Once the closing event is done: if the focus fell back to the page, it goes to the bell.
      setTimeout(() => {
        const active = document.activeElement;
        if (active === null || active === document.body) bell()?.focus();
      }, 0);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      onCloseRef.current();
    };
    const onDown = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target && panel.current?.contains(target)) return;
      // The bell opens and closes the popover itself.
      if (target instanceof Element && target.closest(BELL_SELECTOR)) return;
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('mousedown', onDown, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('mousedown', onDown, true);
    };
  }, [open, onCloseRef]);

  if (!open) return null;

  const rows = uniqueNotifications(list.data).slice(0, NOTIFICATIONS_POPOVER_LIMIT);
  const unreadCount = me.data?.unread_count ?? 0;
  const canMarkAll = (unreadCount > 0 || rows.some((n) => !isNotificationRead(n))) && !markAll.isPending;

  let body;
  if (list.isPending) {
    body = <PageSpinner />;
  } else if (list.isError && rows.length === 0) {
    body = <ErrorState compact message={errorMessage(list.error)} onRetry={() => void list.refetch()} />;
  } else if (rows.length === 0) {
    body = <EmptyState icon={<BellIcon />} title="You're all caught up" body={NOTIFICATIONS_EMPTY_BODY} />;
  } else {
    body = (
      <ul className="nc-list nc-list-popover">
        {rows.map((notification) => (
          <NotificationRow key={notification.notification_id} notification={notification} variant="popover" onOpen={openRow} />
        ))}
      </ul>
    );
  }

  return (
    <div ref={panel} role="dialog" aria-label="Notifications" tabIndex={-1} className="nc-popover animate-pop">
      <div className="nc-popover-header">
        <h2 className="nc-popover-title">Notifications</h2>
        <button type="button" className="nc-mark-all nc-mark-all-small" disabled={!canMarkAll} onClick={() => markAll.mutate()}>
          Mark all read
        </button>
      </div>
      <div className="nc-popover-body">{body}</div>
      <Link to="/notifications" className="nc-popover-footer" onClick={onClose}>
        See all notifications
      </Link>
    </div>
  );
}
