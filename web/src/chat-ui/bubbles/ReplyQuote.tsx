// The quoted message at the top of a reply; a click jumps to the original.
import { messageSnippet } from '../../chat/message-text';
import { classNames } from '../../foundation/format';
import type { ReplyTo } from '../../foundation/schemas';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';

export interface ReplyQuoteProps {
  r: ReplyTo;
  mine: boolean;
  myId: number | null;
  onJump: (messageId: number) => void;
}

export function ReplyQuote({ r, mine, myId, onJump }: ReplyQuoteProps) {
  const own = r.user?.id != null && r.user.id === myId;
  const thumbnail = r.is_deleted ? null : r.type === 'image' ? r.media_url : r.type === 'video' ? r.thumbnail_url : null;
  const snippet = messageSnippet(r);
  const sender = r.user?.name || null;
  return (
    <button
      type="button"
      className={classNames('msg-quote', mine && 'msg-quote-mine')}
      aria-label={`Replying to ${sender ?? 'a message'}: ${snippet}. Show original`}
      onClick={() => onJump(r.id)}
    >
      <span className="msg-quote-text">
        <NameWithBadge
          className="msg-quote-name"
          name={own ? 'You' : sender || 'Member'}
          emberline={!own && !!r.user?.has_emberline}
          onGold={mine}
        />
        <span className={classNames('msg-quote-snippet', r.is_deleted && 'msg-quote-deleted')}>{snippet}</span>
      </span>
      {thumbnail && <img className="msg-quote-thumb" src={thumbnail} alt="" loading="lazy" decoding="async" draggable={false} />}
    </button>
  );
}
