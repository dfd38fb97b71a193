// The time of a message, with its edited mark.
import { classNames, formatDateTime, formatTime } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';

export interface MessageMetaProps {
  m: Message;
  className?: string;
}

export function MessageMeta({ m, className }: MessageMetaProps) {
  const edited = !!m.edited_at && !m.is_deleted;
  return (
    <span className={classNames('msg-meta', className)} title={formatDateTime(m.created_at)}>
      {edited && <span title={`Edited ${formatDateTime(m.edited_at)}`}>Edited · </span>}
      {formatTime(m.created_at)}
    </span>
  );
}
