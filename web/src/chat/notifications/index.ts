export { NotificationsPage } from './NotificationsPage';
export { NotificationsPopover, type NotificationsPopoverProps } from './NotificationsPopover';
export {
  describeNotification,
  isNotificationRead,
  notificationExternalUrl,
  notificationRoute,
  openNotification,
  NOTIFICATIONS_POPOVER_LIMIT,
  type NotificationRoute,
  type NotificationText,
} from './describe';
export { updateNotificationCaches } from './caches';
