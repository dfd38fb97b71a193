// A message the service accepted goes into the caches at once, as the
// group's newest message; the group's unread count stays as it is. Both
// edits go through the chat's cache editors, so a page or list fetch already
// on its way (a jump to the newest page, the first page, a poll) still shows
// the message when it lands.
import type { Message } from '../../foundation/schemas';
import { appendAtLiveEdge, byTimeThenId, updateGroupInLists } from '../cache-editors';

export function recordSentMessage(groupId: number, message: Message): void {
  appendAtLiveEdge(groupId, message);
  updateGroupInLists(groupId, (group) =>
    group.latest_message && byTimeThenId(message, group.latest_message) <= 0 ? group : { ...group, latest_message: message },
  );
}
