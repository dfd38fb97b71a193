// One chat message in the conversation: the row with avatar and sender line,
// the bubble with its content by kind, hover actions and reaction chips.
import { memo, useState, type MouseEvent } from 'react';
import { mentionsUser, messageKind } from '../../chat/message-text';
import { classNames } from '../../foundation/format';
import { profileCardTrigger } from '../../foundation/profile-card';
import type { Message } from '../../foundation/schemas';
import { Avatar } from '../../foundation/ui/Avatar';
import { safeHttpUrl } from '../../foundation/url-safety';
import { VoiceNoteBubble } from '../composer/VoiceNoteBubble';
import { StruckCircleIcon } from './bubble-icons';
import { HoverActions } from './HoverActions';
import { LinkPreviewCard } from './LinkPreviewCard';
import { MediaBox } from './MediaBox';
import { MessageMeta } from './MessageMeta';
import { MessageText } from './MessageText';
import { ReactionChips } from './ReactionChips';
import { ReplyQuote } from './ReplyQuote';
import { SenderName } from './SenderName';
import './bubbles.css';

/** What a bubble does on the member's actions: the same for every row of a conversation. */
export interface BubbleCallbacks {
  nameOf: (userId: number) => string | null | undefined;
  onOpenMedia: (url: string, kind: 'image' | 'video') => void;
  onContextMenu: (event: MouseEvent, message: Message) => void;
  onMore: (button: HTMLButtonElement, message: Message) => void;
  onReply: (message: Message) => void;
  onReactMenu: (button: HTMLButtonElement, message: Message) => void;
  onToggleReaction: (message: Message, emoji: string) => void;
  onJumpTo: (messageId: number) => void;
}

export interface MessageBubbleProps extends BubbleCallbacks {
  message: Message;
  groupId: number;
  myId: number | null;
  mine: boolean;
  first: boolean;
  last: boolean;
  highlighted: boolean;
}

export const DELETED_TEXT = 'This message was deleted';
export const UNSUPPORTED_TEXT = 'Unsupported message — update the app to see it.';

// A row renders again when it starts or ends a run of one sender's messages (a
// message arriving below, or the row above leaving the window): its content,
// whose props stay the same, is not rendered again with it.
const BubbleContent = memo(function BubbleContent({
  message,
  groupId,
  mine,
  onOpenMedia,
}: Pick<MessageBubbleProps, 'message' | 'groupId' | 'mine' | 'onOpenMedia'>) {
  const kind = messageKind(message);
  const tone = mine ? 'msg-meta-mine' : 'msg-meta-other';
  const meta = <MessageMeta m={message} className={tone} />;
  switch (kind) {
    case 'deleted':
      return (
        <div className="msg-deleted">
          <StruckCircleIcon className="msg-deleted-icon" />
          <span className="msg-deleted-text">{DELETED_TEXT}</span>
          {meta}
        </div>
      );
    case 'unsupported':
      return (
        <div className="msg-unsupported">
          <span className="msg-unsupported-text">{UNSUPPORTED_TEXT}</span> {meta}
        </div>
      );
    case 'audio':
      return <VoiceNoteBubble message={message} groupId={groupId} mine={mine} meta={meta} />;
    default: {
      const media = (kind === 'image' || kind === 'video') && message.media_url;
      const hasText = !!message.content || kind === 'text';
      const preview = message.link_preview && !media && safeHttpUrl(message.link_preview.url) ? message.link_preview : null;
      return (
        <>
          {media && (
            <MediaBox
              m={{ ...message, media_url: message.media_url! }}
              kind={kind}
              onOpen={onOpenMedia}
              meta={message.content ? null : <MessageMeta m={message} className="msg-meta-on-media" />}
            />
          )}
          {hasText && <MessageText m={message} mine={mine} metaTone={tone} />}
          {preview && <LinkPreviewCard p={preview} mine={mine} />}
        </>
      );
    }
  }
});

function MessageBubbleRow(props: MessageBubbleProps) {
  const { message, myId, mine, first, last, highlighted, nameOf } = props;
  const kind = messageKind(message);
  const deleted = kind === 'deleted';
  const sender = message.user;
  const partner = !mine && !!sender.is_partner;
  const mentioned = !mine && !deleted && mentionsUser(message.content, myId);
  const reactions = deleted ? [] : (message.reactions ?? []);
  const media = kind === 'image' || kind === 'video';
  // Once wanted, the actions stay for the row's lifetime: a menu opened from
  // them gives the focus back to its button.
  const [actionsWanted, setActionsWanted] = useState(false);
  const wantActions = deleted || actionsWanted ? undefined : () => setActionsWanted(true);
  const actionsShown = !deleted && actionsWanted;

  return (
    <div
      id={`message-${message.id}`}
      // Focusable, so the keyboard reaches the actions of any row, own text rows included.
      tabIndex={0}
      className={classNames(
        'msg-row',
        mine ? 'msg-row-mine' : 'msg-row-other',
        first && 'msg-row-first',
        reactions.length > 0 && 'msg-row-reacted',
        highlighted && 'msg-row-highlighted',
      )}
      onContextMenu={(event) => props.onContextMenu(event, message)}
      onPointerEnter={wantActions}
      onFocus={wantActions}
    >
      {/* Others' rows keep a column for the avatar, which the last row of a run fills. */}
      {!mine &&
        (last ? (
          <button className="msg-avatar-column msg-avatar" {...profileCardTrigger(sender)}>
            <Avatar src={sender.profile_image_url} name={sender.name} size="sm" />
          </button>
        ) : (
          <div className="msg-avatar-column" />
        ))}
      <div className="msg-column">
        {!mine && first && (
          <div className="msg-sender">
            <SenderName sender={sender} />
            {partner && <span className="msg-partner-pill">Partner</span>}
          </div>
        )}
        <div className={classNames('msg-bubble-line', (actionsShown || reactions.length > 0) && 'msg-bubble-line-anchor')}>
          <div
            className={classNames(
              'msg-bubble',
              mine ? 'msg-bubble-mine' : partner ? 'msg-bubble-partner' : 'msg-bubble-other',
              last && 'msg-bubble-last',
              media && 'msg-bubble-media',
              mentioned && 'msg-bubble-mentioned',
              highlighted && 'msg-bubble-highlighted animate-flash',
            )}
          >
            {message.reply_to && !deleted && (
              <ReplyQuote r={message.reply_to} mine={mine} myId={myId} onJump={props.onJumpTo} />
            )}
            <BubbleContent message={message} groupId={props.groupId} mine={mine} onOpenMedia={props.onOpenMedia} />
          </div>
          {actionsShown && (
            <HoverActions message={message} onReactMenu={props.onReactMenu} onReply={props.onReply} onMore={props.onMore} />
          )}
          {reactions.length > 0 && (
            <ReactionChips
              message={message}
              reactions={reactions}
              myId={myId}
              nameOf={nameOf}
              onToggleReaction={props.onToggleReaction}
            />
          )}
        </div>
      </div>
    </div>
  );
}

/** Re-renders only when one of its props changes; callers keep their callbacks stable. */
export const MessageBubble = memo(MessageBubbleRow);
