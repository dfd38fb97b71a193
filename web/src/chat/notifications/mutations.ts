// Read marking, shared by the page and the bell's popover. Changes show at
// once; a failure is never undone locally: the lists come back from the service.
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { meKey } from '../../foundation/account-api';
import { errorMessage } from '../../foundation/api-error';
import {
  allNotificationsKey,
  deleteNotification,
  markAllNotificationsRead,
  markNotificationRead,
  markNotificationUnread,
} from '../../foundation/notifications-api';
import { keepUntilSettled, type Settle } from '../../foundation/cache-changes';
import { toast } from '../../foundation/toast';
import { updateNotificationCaches } from './caches';

interface Kept {
  settled: Settle;
}

/**
 * The change shows at once and stays over every list fetch until the service
 * has answered: a fetch begun before then may not hold it yet.
 */
function keptUntilSettled(client: QueryClient, edit: () => void): Kept {
  return { settled: keepUntilSettled(client, edit)[1] };
}

const settle = (_answer: unknown, error: unknown, _vars: unknown, context: Kept | undefined) => context?.settled(error);

export interface MarkReadOptions {
  /** The page also brings the member's unread count back after a failure. */
  refreshMeOnError?: boolean;
}

export function useMarkNotificationRead({ refreshMeOnError = false }: MarkReadOptions = {}) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => markNotificationRead(id),
    onMutate: (id) => {
      const now = new Date().toISOString();
      return keptUntilSettled(client, () =>
        updateNotificationCaches(client, (n, inUnreadList) => {
          if (n.notification_id !== id) return n;
          if (inUnreadList) return null;
          return n.read_at ? n : { ...n, read_at: now };
        }),
      );
    },
    onSuccess: () => client.invalidateQueries({ queryKey: meKey() }),
    onError: (error) => {
      toast.error(errorMessage(error, 'Could not mark as read.'));
      void client.invalidateQueries({ queryKey: allNotificationsKey() });
      if (refreshMeOnError) void client.invalidateQueries({ queryKey: meKey() });
    },
    onSettled: settle,
  });
}

export function useMarkAllNotificationsRead() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: () => markAllNotificationsRead(),
    onMutate: () => {
      const now = new Date().toISOString();
      return keptUntilSettled(client, () =>
        updateNotificationCaches(client, (n, inUnreadList) => {
          if (inUnreadList) return null;
          return n.read_at ? n : { ...n, read_at: now };
        }),
      );
    },
    onSuccess: ({ failed, incomplete }) => {
      if (failed > 0) {
        toast.error(`${failed} ${failed === 1 ? 'notification' : 'notifications'} couldn't be marked as read.`);
      } else if (incomplete) {
        toast.info('Marked a large batch as read — run it again to finish the rest.');
      }
    },
    onError: (error) => {
      toast.error(errorMessage(error, 'Could not mark everything as read.'));
    },
    onSettled: (_answer, error, _vars, context) => {
      context?.settled(error);
      void client.invalidateQueries({ queryKey: allNotificationsKey() });
      void client.invalidateQueries({ queryKey: meKey() });
    },
  });
}

export function useMarkNotificationUnread(refetchShown: () => unknown) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => markNotificationUnread(id),
    // Only read_at changes: a cached unread list gains the row when it is next fetched.
    onMutate: (id) =>
      keptUntilSettled(client, () =>
        updateNotificationCaches(client, (n) => (n.notification_id === id && n.read_at !== null ? { ...n, read_at: null } : n)),
      ),
    onError: (error) => {
      toast.error(errorMessage(error, 'Could not mark as unread.'));
      void refetchShown();
    },
    onSettled: (_answer, error, _vars, context) => {
      context?.settled(error);
      void client.invalidateQueries({ queryKey: allNotificationsKey() });
      void client.invalidateQueries({ queryKey: meKey() });
    },
  });
}

export function useDeleteNotification(refetchShown: () => unknown) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (id: string) => deleteNotification(id),
    onMutate: (id) => keptUntilSettled(client, () => updateNotificationCaches(client, (n) => (n.notification_id === id ? null : n))),
    onSuccess: () => client.invalidateQueries({ queryKey: meKey() }),
    onError: (error) => {
      toast.error(errorMessage(error, 'Could not delete the notification.'));
      void refetchShown();
    },
    onSettled: settle,
  });
}
