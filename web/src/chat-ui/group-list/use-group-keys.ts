// Moving between groups from the keyboard: Alt+ArrowUp/Down anywhere but in a
// text field, plain arrows inside the list.
import { useEffect } from 'react';
import type { ChatGroup } from '../../foundation/schemas';

export const GROUP_LIST_ATTRIBUTE = 'data-group-list';

function inTextField(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, [contenteditable="true"]') !== null;
}

function inGroupList(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(`[${GROUP_LIST_ATTRIBUTE}]`) !== null;
}

/** The group the key leads to, or null when the key is not for the list. */
export function groupForKey(event: Pick<KeyboardEvent, 'key' | 'altKey' | 'target'>, groups: readonly ChatGroup[], activeId: number | null): ChatGroup | null {
  if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return null;
  if (!((event.altKey && !inTextField(event.target)) || inGroupList(event.target))) return null;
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
