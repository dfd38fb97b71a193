// The composer area under the messages: the edit composer while a message is
// being edited, otherwise the conversation's composer with its draft, files,
// voice notes and the reply being written, and the keyboard hint below.
import { memo, useCallback, useState, type Ref } from 'react';
import { fetchChatMentionables } from '../../chat/api';
import { messageSnippet, replySnapshot } from '../../chat/message-text';
import { notifyTyping } from '../../chat/typing';
import { CHAT_MEDIA_ACCEPT } from '../../chat/video';
import { decodeMentions, stripMentionMarkup } from '../../foundation/mentions';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';
import { Composer } from '../composer/Composer';
import { ComposerBanner } from './ComposerBanner';
import type { ReplyEdit } from './use-reply-edit';
import type { Sending } from './use-sending';

const HINT = 'Enter to send · Shift+Enter for a new line · ↑ to edit your last message · @ to mention';

export interface ConversationComposerProps {
  ref: Ref<HTMLDivElement>;
  groupId: number;
  groupName: string | null;
  myId: number;
  autoFocus: boolean;
  draft: ReplyEdit;
  sending: Sending;
}

function ComposerArea({ ref, groupId, groupName, myId, autoFocus, draft, sending }: ConversationComposerProps) {
  const { editing, replyTo, cancelEdit, cancelReply } = draft;
  // The composer that follows an edit takes the focus the edit composer had, also in a
  // conversation opened at a message, where the first composer leaves it alone.
  const [afterEdit, setAfterEdit] = useState(false);
  if (editing && !afterEdit) setAfterEdit(true);
  const mentionSource = useCallback((q: string) => fetchChatMentionables(groupId, q), [groupId]);
  const onTextChange = useCallback(
    (text: string) => {
      if (text.trim() !== '') notifyTyping(groupId);
    },
    [groupId],
  );

  return (
    <div ref={ref} className="cv-composer-area">
      {editing ? (
        <Composer
          key={`edit-${editing.id}`}
          autoFocus
          placeholder={editing.type === 'text' ? 'Message' : 'Add a caption'}
          ariaLabel="Edit message"
          initial={decodeMentions(editing.content)}
          confirmIcon
          mentionSource={mentionSource}
          mentionKey={`group-${groupId}`}
          onSend={draft.saveEdit}
          onEscape={cancelEdit}
          banner={
            <ComposerBanner
              label="Editing message"
              snippet={stripMentionMarkup(editing.content) || messageSnippet(replySnapshot(editing))}
              cancelLabel="Cancel edit"
              edit
              onCancel={cancelEdit}
            />
          }
        />
      ) : (
        <Composer
          key={groupId}
          placeholder="Message"
          ariaLabel={`Message ${groupName ?? ''}`.trim()}
          autoFocus={autoFocus || afterEdit}
          accept={CHAT_MEDIA_ACCEPT}
          mentionSource={mentionSource}
          mentionKey={`group-${groupId}`}
          draftKey={`group-${groupId}`}
          onSend={sending.send}
          onFiles={sending.sendFiles}
          onVoice={sending.sendVoice}
          onTextChange={onTextChange}
          onArrowUpEmpty={draft.editNewestOwn}
          onEscape={replyTo ? cancelReply : undefined}
          banner={
            replyTo ? (
              <ComposerBanner
                label={
                  replyTo.user.id === myId ? (
                    <NameWithBadge name="You" />
                  ) : (
                    <NameWithBadge name={replyTo.user.name ?? 'Member'} emberline={replyTo.user.has_emberline === true} />
                  )
                }
                snippet={messageSnippet(replySnapshot(replyTo))}
                cancelLabel="Cancel reply"
                onCancel={cancelReply}
              />
            ) : undefined
          }
        />
      )}
      <p className="cv-hint">{HINT}</p>
    </div>
  );
}

/** Memoised: an arrival renders the conversation, not its composer. */
export const ConversationComposer = memo(ComposerArea);
