// The open conversation's group and its alerts: taken from the group list when
// it holds the group, fetched on its own otherwise; its notification level and
// whether alerts are muted for it on this computer.
import { useCallback, useMemo, useSyncExternalStore } from 'react';
import { alertPrefsStore } from '../../chat/alert-prefs';
import { flattenPages, useChatGroup, useChatGroups, useSetNotificationLevel } from '../../chat/queries';
import type { NotificationLevel } from '../../foundation/schemas';

function useMutedHere(groupId: number): boolean {
  const read = useCallback(() => alertPrefsStore.get().mutedGroups.includes(groupId), [groupId]);
  return useSyncExternalStore(alertPrefsStore.subscribe, read, read);
}

export function useConversationGroup(groupId: number) {
  const groups = useChatGroups('');
  const listGroups = useMemo(() => flattenPages(groups.data), [groups.data]);
  const listGroup = listGroups.find((g) => g.id === groupId);
  const single = useChatGroup(groupId, groups.isSuccess && listGroup === undefined);
  const group = listGroup ?? single.data;
  const level: NotificationLevel = group?.notification_level ?? 'all';
  const mutedHere = useMutedHere(groupId);
  const setLevel = useSetNotificationLevel();

  const changeLevel = (next: NotificationLevel) => {
    if (group && next !== level) setLevel.mutate({ groupId, level: next, previous: level });
  };
  const unmuteHere = () => alertPrefsStore.toggleMute(groupId);

  return {
    group,
    /** The group as the group list holds it, if it does. */
    listGroup,
    listFetching: groups.isFetching,
    singleGroup: single.data,
    level,
    mutedHere,
    changeLevel,
    unmuteHere,
  };
}
