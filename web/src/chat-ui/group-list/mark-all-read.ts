// Marking every group read: the loaded lists at once, then each group with
// unread messages found by walking all pages, a few read calls at a time.
import { fetchChatGroups, markGroupRead } from '../../chat/api';
import { updateGroupInLists } from '../../chat/cache-editors';
import type { ChatGroup } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';

export const MARK_ALL_PAGE_LIMIT = 1_000;
export const MARK_ALL_WORKERS = 4;
export const LARGE_BATCH_TEXT = 'Marked a large batch as read — run it again to finish the rest.';

export interface MarkAllDeps {
  fetchPage: typeof fetchChatGroups;
  markRead: typeof markGroupRead;
  clearUnread: (groupId: number) => void;
  /** The walk stopped at the page limit with pages left; told before the read calls, so a failure among them cannot hide it. */
  stoppedAtLimit: () => void;
}

const defaults: MarkAllDeps = {
  fetchPage: fetchChatGroups,
  markRead: markGroupRead,
  clearUnread: (groupId) => updateGroupInLists(groupId, (group) => ({ ...group, unread_count: 0 })),
  stoppedAtLimit: () => toast.info(LARGE_BATCH_TEXT),
};

export async function markAllGroupsRead(loaded: readonly ChatGroup[], given: Partial<MarkAllDeps> = {}): Promise<void> {
  const deps = { ...defaults, ...given };
  for (const group of loaded) deps.clearUnread(group.id);
  const ids: number[] = [];
  let lastPage = 1;
  let page = 1;
  for (; page <= lastPage && page <= MARK_ALL_PAGE_LIMIT; page++) {
    const answer = await deps.fetchPage(page, '');
    for (const group of answer.data) if ((group.unread_count ?? 0) > 0) ids.push(group.id);
    lastPage = answer.last_page;
  }
  if (page <= lastPage) deps.stoppedAtLimit();
  for (const id of ids) deps.clearUnread(id);
  let next = 0;
  let failed = 0;
  const worker = async () => {
    while (next < ids.length) {
      const id = ids[next++]!;
      try {
        await deps.markRead(id);
      } catch {
        failed += 1;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(MARK_ALL_WORKERS, ids.length) }, worker));
  if (failed > 0) throw new Error(`${failed} ${failed === 1 ? 'group' : 'groups'} couldn't be marked as read.`);
}
