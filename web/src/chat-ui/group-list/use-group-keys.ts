// Moving between groups from the keyboard: Alt+ArrowUp/Down anywhere but in a
// text field, plain arrows inside the list, and plain arrows on the chat page
// while no group is open (its hint offers them). A group opened by these keys
// keeps the focus in the list, on its own row, so the next key goes on from it.
import { useEffect } from 'react';
import type { ChatGroup } from '../../foundation/schemas';

export const GROUP_LIST_ATTRIBUTE = 'data-group-list';
/** On each row's link: the group it opens, so the keys can put the focus on it. */
export const GROUP_ROW_ATTRIBUTE = 'data-group-row';

declare module '@tanstack/history' {
  interface HistoryState {
    /** The group was opened by the group keys: the list keeps the focus. */
    groupListKeys?: boolean;
  }
}

function inTextField(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, select, [contenteditable="true"]') !== null;
}

function inGroupList(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(`[${GROUP_LIST_ATTRIBUTE}]`) !== null;
}

// A dialog or a widget of its own keeps its arrows, even where it does not consume them.
function inOwnKeys(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('dialog, [role="dialog"], [role="menu"], [role="listbox"], [role="slider"]') !== null;
}

type GroupKey = Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'target' | 'defaultPrevented'>;

function forTheList(event: GroupKey, activeId: number | null): boolean {
  if (inGroupList(event.target)) return true;
  if (inTextField(event.target) || inOwnKeys(event.target)) return false;
  if (event.altKey) return true;
  return activeId === null && !event.ctrlKey && !event.metaKey && !event.shiftKey;
}

/** The group the key leads to, or null when the key is not for the list. */
export function groupForKey(event: GroupKey, groups: readonly ChatGroup[], activeId: number | null): ChatGroup | null {
  if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return null;
  if (event.defaultPrevented || !forTheList(event, activeId)) return null;
  if (groups.length === 0) return null;
  const index = groups.findIndex((group) => group.id === activeId);
  if (index < 0) return groups[0]!;
  const next = event.key === 'ArrowDown' ? Math.min(groups.length - 1, index + 1) : Math.max(0, index - 1);
  return groups[next]!;
}

export function useGroupKeys(groups: readonly ChatGroup[], activeId: number | null, open: (group: ChatGroup) => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const group = groupForKey(event, groups, activeId);
      if (!group) return;
      event.preventDefault();
      open(group);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [groups, activeId, open]);
}
