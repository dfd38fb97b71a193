// A message the service accepted goes into the caches at once, as the
// group's newest message; the group's unread count stays as it is.
import type { Message } from '../../foundation/schemas';
import { appendAtLiveEdge, updateGroupInLists } from '../cache-editors';

export function recordSentMessage(groupId: number, message: Message): void {
  appendAtLiveEdge(groupId, message);
  updateGroupInLists(groupId, (group) => ({ ...group, latest_message: message }));
}
