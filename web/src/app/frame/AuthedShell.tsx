// The frame of every signed-in page: the sidebar beside the page, the tray and
// badge kept in step, the shell's events answered, new members sent to set up
// their profile, and a member the service refuses signed out.
import { Outlet, useRouter, useRouterState } from '@tanstack/react-router';
import { useCallback, useEffect, useState } from 'react';
import { ApiError, errorMessage } from '../../foundation/api-error';
import { needsOnboarding, useMe } from '../../foundation/me';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { alertsPaused, useAlertPrefs } from '../../chat/alert-prefs';
import { useAllOutbox } from '../../chat/outbox';
import { flattenPages, useChatGroups, useTotalChatUnread } from '../../chat/queries';
import { useRealtimeSync } from '../../chat/realtime-sync';
import { isMacPlatform } from './nav-items';
import { useNativeEvents } from './native-events';
import { useNavigationKeys } from './nav-keys';
import { outboxCounts } from './outbox-status';
import { Sidebar } from './Sidebar';
import { useSignOut } from './sign-out';
import { unreadGroups, usePauseExpiry, useTraySync } from './tray-sync';
import './frame.css';

const UNREACHABLE = 'Could not reach Brindlemoor.';
const WELCOME = '/welcome';

function refusedStatus(error: unknown): number | null {
  return error instanceof ApiError && (error.status === 401 || error.status === 403) ? error.status : null;
}

export function AuthedShell() {
  const router = useRouter();
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const me = useMe();
  const groups = useChatGroups('');
  const chatUnread = useTotalChatUnread();
  const outbox = outboxCounts(useAllOutbox());
  const prefs = useAlertPrefs();
  const [popoverOpen, setPopoverOpen] = useState(false);
  const mac = isMacPlatform();
  const signOut = useSignOut();
  useRealtimeSync();
  useNativeEvents();

  const user = me.data?.user;
  const notificationUnread = me.data?.unread_count ?? 0;
  const paused = alertsPaused(prefs);
  usePauseExpiry(prefs.pausedUntil, paused);
  useTraySync({ notificationUnread, chatUnread, groups: unreadGroups(flattenPages(groups.data)), paused });

  const onWelcome = pathname === WELCOME;
  const closePopover = useCallback(() => setPopoverOpen(false), []);
  useNavigationKeys({ enabled: !onWelcome, mac, onNavigate: closePopover });

  // A record restored from storage may be older than the profile the member
  // has since finished: the question waits for the service's answer.
  const onboarding = needsOnboarding(user) && !me.isFetching;
  useEffect(() => {
    if (onboarding && !onWelcome) void router.navigate({ to: WELCOME, replace: true });
  }, [onboarding, onWelcome, router, user]);

  const refused = me.data === undefined && me.isError ? refusedStatus(me.error) : null;
  useEffect(() => {
    // A 401 has already signed the member out inside the API client, keeping the
    // unsent messages for the next sign-in; a refused member is signed out for good.
    if (refused === 403) signOut();
  }, [refused, signOut]);

  if (me.data === undefined) {
    if (me.isError) {
      if (refused !== null) return null;
      return (
        <div className="frame-centred">
          <ErrorState
            message={me.error instanceof Error ? errorMessage(me.error, UNREACHABLE) : UNREACHABLE}
            onRetry={() => void me.refetch()}
          />
        </div>
      );
    }
    return <PageSpinner className="frame-spinner" />;
  }

  return (
    <div className="frame-row">
      <Sidebar
        pathname={pathname}
        mac={mac}
        dimmed={onWelcome}
        user={user}
        notificationUnread={notificationUnread}
        chatUnread={chatUnread}
        outbox={outbox}
        popoverOpen={popoverOpen}
        onPopoverChange={setPopoverOpen}
      />
      <main className="frame-page">
        <Outlet />
      </main>
    </div>
  );
}
