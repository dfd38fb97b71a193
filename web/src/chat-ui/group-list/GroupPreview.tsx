import { latestMessageSummary } from '../../chat/message-text';
import type { ChatGroup } from '../../foundation/schemas';
import { MemberBadge } from '../../foundation/ui/MemberBadge';

export function GroupPreview({ g, myId }: { g: ChatGroup; myId: number | null }) {
  const summary = latestMessageSummary(g.latest_message, myId);
  if (!summary) return <span className="group-preview">{g.description || 'No messages yet'}</span>;
  if (!summary.sender) {
    return <span className={g.latest_message?.is_deleted ? 'group-preview group-preview-deleted' : 'group-preview'}>{summary.text}</span>;
  }
  return (
    <span className="group-preview">
      {summary.sender}
      {summary.emberline && <MemberBadge className="group-preview-badge" />}: {summary.text}
    </span>
  );
}
