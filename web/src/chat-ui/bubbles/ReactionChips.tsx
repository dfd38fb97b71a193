// The reactions under a bubble, one chip per emoji.
import { reactionLabel } from '../../chat/message-text';
import { classNames } from '../../foundation/format';
import type { Message, Reaction } from '../../foundation/schemas';
import { reactionTitle } from './reaction-title';

export interface ReactionChipsProps {
  message: Message;
  reactions: readonly Reaction[];
  myId: number | null;
  nameOf: (userId: number) => string | null | undefined;
  onToggleReaction: (message: Message, emoji: string) => void;
}

export function ReactionChips({ message, reactions, myId, nameOf, onToggleReaction }: ReactionChipsProps) {
  return (
    <div className="msg-reactions">
      {reactions.map((reaction) => {
        const pressed = myId !== null && reaction.user_ids.includes(myId);
        return (
          <button
            key={reaction.emoji}
            type="button"
            className={classNames('msg-reaction', pressed && 'msg-reaction-mine')}
            aria-label={reactionLabel(reaction, myId)}
            aria-pressed={pressed}
            title={reactionTitle(reaction, myId, nameOf)}
            onClick={() => onToggleReaction(message, reaction.emoji)}
          >
            <span aria-hidden="true">{reaction.emoji}</span>
            {reaction.count > 1 && (
              <span className="msg-reaction-count" aria-hidden="true">
                {reaction.count}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
