// A top-level comment with its replies behind a toggle.
import type { Comment } from '../../foundation/schemas';
import { replyCount } from './comment-tree';
import { CommentItem, type CommentItemProps } from './CommentItem';

export interface CommentThreadProps extends Omit<CommentItemProps, 'threadId'> {
  open: boolean;
  onToggle: () => void;
}

export function CommentThread({ comment, open, onToggle, ...item }: CommentThreadProps) {
  const count = replyCount(comment);
  return (
    <div className="comment-thread">
      <CommentItem comment={comment} threadId={comment.id} {...item} />
      {count > 0 && (
        <div className="comment-replies">
          <button type="button" className="comment-toggle" aria-expanded={open} onClick={onToggle}>
            {open ? 'Hide replies' : `View ${count} ${count === 1 ? 'reply' : 'replies'}`}
          </button>
          {open && (
            <div className="comment-children">
              {comment.children.map((child: Comment) => (
                <CommentItem key={child.id} comment={child} threadId={comment.id} {...item} />
              ))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
