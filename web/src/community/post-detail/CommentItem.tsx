// One comment: its author, text, reply button, menu, and editing in place.
import { useState } from 'react';
import { Composer } from '../../chat-ui/composer/Composer';
import { errorMessage } from '../../foundation/api-error';
import { classNames, formatDateTime, formatRelativeTime } from '../../foundation/format';
import { LinkifiedText } from '../../foundation/LinkifiedText';
import { useMe } from '../../foundation/me';
import { copyText } from '../../foundation/media';
import { decodeMentions, stripMentionMarkup } from '../../foundation/mentions';
import { openExternal } from '../../foundation/platform';
import { POSTS_MENTION_SOURCE } from '../../foundation/post-keys';
import { profileCardTrigger } from '../../foundation/profile-card';
import type { Comment } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { Avatar } from '../../foundation/ui/Avatar';
import { ContextMenu, type MenuItem } from '../../foundation/ui/ContextMenu';
import { MemberBadge } from '../../foundation/ui/MemberBadge';
import { MoreButton } from '../../foundation/ui/MoreButton';
import { ReportDialog, type ReportTarget } from '../../foundation/ui/ReportDialog';
import { useContextMenu } from '../../foundation/ui/use-context-menu';
import { fetchMentionableUsers, updateComment } from '../posts-api';
import { firstNameOf } from './comment-tree';

export interface CommentItemProps {
  comment: Comment;
  threadId: number;
  onReply: (comment: Comment, threadId: number) => void;
  onEdited: (comment: Comment) => void;
  onDelete: (comment: Comment) => void;
  highlightId: number | null;
}

export const mentionSource = (query: string) => fetchMentionableUsers(query);

export function CommentItem({ comment, threadId, onReply, onEdited, onDelete, highlightId }: CommentItemProps) {
  const me = useMe();
  const menu = useContextMenu();
  const [editing, setEditing] = useState<ReturnType<typeof decodeMentions> | null>(null);
  const [report, setReport] = useState<ReportTarget | null>(null);
  const own = me.data?.user.id !== undefined && me.data.user.id === comment.user.id;
  const name = comment.user.name || '';
  const firstName = firstNameOf(name, 'user');

  const saveEdit = async (text: string) => {
    try {
      onEdited(await updateComment(comment.id, text));
      setEditing(null);
    } catch (error) {
      toast.error(errorMessage(error, 'Could not save your edit.'));
      throw error;
    }
  };

  const items: MenuItem[] = [
    { label: 'Reply', onSelect: () => onReply(comment, threadId) },
    { label: 'Copy text', onSelect: () => void copyText(stripMentionMarkup(comment.content), 'Text') },
    ...(own
      ? [
          { label: 'Edit', onSelect: () => setEditing(decodeMentions(comment.content)) },
          { label: 'Delete', destructive: true, onSelect: () => onDelete(comment) },
        ]
      : [
          {
            label: 'Report comment',
            destructive: true,
            onSelect: () => setReport({ content_type: 'post_comment', content_id: comment.id, label: 'comment' }),
          },
          {
            label: `Report ${firstName}`,
            destructive: true,
            onSelect: () => setReport({ content_type: 'user', content_id: comment.user.id, label: name || 'user' }),
          },
        ]),
  ];

  return (
    <div id={`comment-${comment.id}`} className={classNames('comment', highlightId === comment.id && 'comment-highlight')}>
      <button {...profileCardTrigger(comment.user)} className="comment-avatar">
        <Avatar src={comment.user.profile_image_url} name={comment.user.name} size="sm" />
      </button>
      <div className="comment-main">
        <div className="comment-head">
          <button {...profileCardTrigger(comment.user)} aria-label={undefined} className="comment-name">
            {name || 'Member'}
          </button>
          {comment.user.has_emberline && <MemberBadge />}
          <span className="comment-time">
            {formatRelativeTime(comment.created_at)}
            {comment.is_edited && (
              <span title={comment.edited_at ? `Edited ${formatDateTime(comment.edited_at)}` : undefined}> · Edited</span>
            )}
          </span>
          <MoreButton className="comment-more" label="Comment actions" onClick={(element) => menu.openFromButton(element)} />
        </div>
        {editing ? (
          <div className="comment-edit">
            <Composer
              variant="comment"
              submitLabel="Save"
              ariaLabel="Edit comment"
              placeholder="Edit your comment…"
              initial={editing}
              autoFocus
              onSend={saveEdit}
              onEscape={() => setEditing(null)}
              mentionSource={mentionSource}
              mentionKey={POSTS_MENTION_SOURCE}
            />
            <p className="comment-edit-hint">
              Enter to save · Esc to{' '}
              <button type="button" className="link-button" onClick={() => setEditing(null)}>
                cancel
              </button>
            </p>
          </div>
        ) : (
          <>
            <div className="comment-text">
              <LinkifiedText content={comment.content} onOpenLink={(url) => void openExternal(url)} />
            </div>
            <button type="button" className="comment-reply" onClick={() => onReply(comment, threadId)}>
              Reply
            </button>
          </>
        )}
      </div>
      <ContextMenu anchor={menu.anchor} items={items} onClose={menu.close} />
      <ReportDialog target={report} onClose={() => setReport(null)} />
    </div>
  );
}
