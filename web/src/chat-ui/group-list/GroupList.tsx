// The member's groups beside the conversation: search, unread state, the row
// menu, "Mark all read", paging as the list scrolls, and keys between groups.
import { useMutation } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { alertPrefsStore, useAlertPrefs } from '../../chat/alert-prefs';
import { markGroupRead } from '../../chat/api';
import { updateGroupInLists } from '../../chat/cache-editors';
import { allGroupsKey, groupsKey } from '../../chat/keys';
import { useAllOutbox } from '../../chat/outbox';
import { flattenPages, NOTIFICATION_LEVELS, useChatGroups, useSetNotificationLevel } from '../../chat/queries';
import { errorMessage } from '../../foundation/api-error';
import { useMe } from '../../foundation/me';
import { optimisticCallbacks, type OptimisticWrite } from '../../foundation/optimistic';
import { queryClient } from '../../foundation/query-client';
import type { ChatGroup } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { ContextMenu, type MenuItem } from '../../foundation/ui/ContextMenu';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { ChevronLeftIcon } from '../../foundation/ui/icons';
import { SearchBox } from '../../foundation/ui/SearchBox';
import { PageSpinner, Spinner } from '../../foundation/ui/Spinner';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { useDebouncedValue } from '../../foundation/use-debounced-value';
import { GroupRow } from './GroupRow';
import { markAllGroupsRead } from './mark-all-read';
import { GROUP_LIST_ATTRIBUTE, GROUP_ROW_ATTRIBUTE, useGroupKeys } from './use-group-keys';
import './group-list.css';

export const GROUP_SEARCH_DEBOUNCE_MS = 300;

export interface GroupListProps {
  activeId: number | null;
  onCollapse?: () => void;
}

const refetchGroups = () => void queryClient.refetchQueries({ queryKey: groupsKey('') });

// The service's counts come back on a failure; nothing is put back by hand.
const groupReadWrite: OptimisticWrite<number, void, void> = {
  touches: () => [allGroupsKey()],
  apply: (groupId) => updateGroupInLists(groupId, (group) => ({ ...group, unread_count: 0 })),
  restore: refetchGroups,
};

export function GroupList({ activeId, onCollapse }: GroupListProps) {
  const navigate = useNavigate();
  const me = useMe();
  const myId = me.data?.user.id ?? null;
  const [search, setSearch] = useState('');
  const debounced = useDebouncedValue(search.trim(), GROUP_SEARCH_DEBOUNCE_MS);
  const list = useChatGroups(debounced);
  const groups = useMemo(() => flattenPages(list.data), [list.data]);
  const prefs = useAlertPrefs();
  const outbox = useAllOutbox();
  const setLevel = useSetNotificationLevel();
  const menu = useContextMenu();
  const [menuGroup, setMenuGroup] = useState<ChatGroup | null>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);

  const markRead = useMutation({
    mutationFn: (groupId: number) => markGroupRead(groupId),
    ...optimisticCallbacks(queryClient, groupReadWrite),
  });
  const markAll = useMutation({
    mutationFn: () => markAllGroupsRead(groups),
    onError: (error) => {
      toast.error(errorMessage(error, 'Could not mark everything as read.'));
      refetchGroups();
    },
  });

  const open = useCallback(
    (group: ChatGroup) => void navigate({ to: '/chat/$groupId', params: { groupId: String(group.id) } }),
    [navigate],
  );
  // The row is in the list before the group opens: it takes the focus now, and the
  // conversation is told to leave it there.
  const openByKey = useCallback(
    (group: ChatGroup) => {
      scroller.current?.querySelector<HTMLElement>(`[${GROUP_ROW_ATTRIBUTE}="${group.id}"]`)?.focus();
      void navigate({ to: '/chat/$groupId', params: { groupId: String(group.id) }, state: { groupListKeys: true } });
    },
    [navigate],
  );
  useGroupKeys(groups, activeId, openByKey);

  const { hasNextPage, isFetchingNextPage, fetchNextPage } = list;
  useEffect(() => {
    const element = sentinel.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && hasNextPage && !isFetchingNextPage) {
          void fetchNextPage({ cancelRefetch: false });
        }
      },
      { root: scroller.current },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage]);

  const outboxState = (groupId: number): 'error' | 'sending' | null => {
    const items = outbox.filter((item) => item.groupId === groupId);
    if (items.some((item) => item.status === 'error')) return 'error';
    return items.length > 0 ? 'sending' : null;
  };

  const menuItems = (group: ChatGroup): MenuItem[] => {
    const level = group.notification_level ?? 'all';
    return [
      { label: 'Open', onSelect: () => open(group) },
      { label: 'Mark as read', disabled: group.unread_count === 0, onSelect: () => markRead.mutate(group.id) },
      ...NOTIFICATION_LEVELS.map((row, index) => ({
        label: `Notify: ${row.label}`,
        separator: index === 0,
        checked: row.value === level,
        onSelect: () => {
          if (row.value !== level) setLevel.mutate({ groupId: group.id, level: row.value, previous: level });
        },
      })),
      ...(prefs.mutedGroups.includes(group.id)
        ? [{ label: 'Unmute alerts on this computer', onSelect: () => alertPrefsStore.toggleMute(group.id) }]
        : []),
    ];
  };

  const unreadTotal = groups.reduce((sum, group) => sum + group.unread_count, 0);

  const body = () => {
    if (list.isPending) return <PageSpinner />;
    if (list.isError && groups.length === 0) return <ErrorState message={errorMessage(list.error)} onRetry={() => void list.refetch()} />;
    if (groups.length === 0) {
      return debounced ? (
        <EmptyState title="No groups match" body={`Nothing called “${debounced}”.`} />
      ) : (
        <EmptyState title="No groups yet" body="You'll see your community groups here." />
      );
    }
    return groups.map((group) => (
      <GroupRow
        key={group.id}
        group={group}
        active={group.id === activeId}
        mutedHere={prefs.mutedGroups.includes(group.id)}
        outbox={outboxState(group.id)}
        myId={myId}
        onMenuAt={(target, point) => {
          setMenuGroup(target);
          menu.openAt(point);
        }}
        onMenuUnder={(target, element) => {
          setMenuGroup(target);
          menu.openFromButton(element);
        }}
      />
    ));
  };

  return (
    <div className="group-list">
      <header data-brindlemoor-drag-region="" className="group-list-header">
        <div className="group-list-title-row">
          <h1 className="group-list-title">Chat</h1>
          {unreadTotal > 0 && (
            <button type="button" className="link-button" disabled={markAll.isPending} onClick={() => markAll.mutate()}>
              Mark all read
            </button>
          )}
          {onCollapse && (
            <button
              type="button"
              className="ui-button ui-button-ghost group-list-collapse"
              aria-label="Hide group list"
              title="Hide group list"
              onClick={onCollapse}
            >
              <ChevronLeftIcon aria-hidden="true" />
            </button>
          )}
        </div>
        <SearchBox value={search} onChange={setSearch} placeholder="Search groups" />
      </header>
      <div ref={scroller} className="group-list-scroll" {...{ [GROUP_LIST_ATTRIBUTE]: '' }} tabIndex={-1}>
        {body()}
        <div ref={sentinel} className="group-list-sentinel" />
        {list.isFetchingNextPage && (
          <div className="group-list-more">
            <Spinner />
          </div>
        )}
      </div>
      <ContextMenu anchor={menu.anchor} items={menuGroup ? menuItems(menuGroup) : []} onClose={menu.close} />
    </div>
  );
}

