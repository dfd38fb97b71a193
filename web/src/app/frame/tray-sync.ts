// Keeps the shell's tray (tooltip, group menu, pause state) and the taskbar
// badge in step with the unread counts. A group list with the same content as
// the last one sends nothing new.
import { useEffect, useReducer } from 'react';
import type { ChatGroup } from '../../foundation/schemas';
import { syncTray, type UnreadGroup } from '../../foundation/platform';

/** The longest delay a browser timer takes without firing at once. */
export const MAX_TIMER_MS = 2_147_483_647;
/** The timer fires a little after the pause ends, so that the pause has ended when the frame looks. */
export const PAUSE_EXPIRY_SLACK_MS = 500;

/** The groups with unread messages, in list order, as the tray menu lists them. */
export function unreadGroups(groups: readonly ChatGroup[]): UnreadGroup[] {
  return groups
    .filter((group) => group.unread_count > 0)
    .map((group) => ({ id: group.id, name: group.name, unread: group.unread_count }));
}

export interface TrayState {
  notificationUnread: number;
  chatUnread: number;
  groups: UnreadGroup[];
  paused: boolean;
}

export function useTraySync({ notificationUnread, chatUnread, groups, paused }: TrayState): void {
  const groupsText = JSON.stringify(groups);
  useEffect(() => {
    void syncTray(notificationUnread + chatUnread, JSON.parse(groupsText) as UnreadGroup[], paused);
  }, [notificationUnread, chatUnread, groupsText, paused]);
}

/**
 * Renders the caller again just after a pause runs out, so that the end of
 * the pause reaches the tray without any other change.
 */
export function usePauseExpiry(pausedUntil: number | null, paused: boolean): void {
  const [tick, rerender] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!paused || pausedUntil === null) return;
    const delay = Math.min(Math.max(pausedUntil - Date.now() + PAUSE_EXPIRY_SLACK_MS, 0), MAX_TIMER_MS);
    const timer = setTimeout(rerender, delay);
    return () => clearTimeout(timer);
  }, [pausedUntil, paused, tick]);
}
