// The page of one post: the post itself, its comments in threads, the comment
// box, and the jump to one comment that notifications and links ask for.
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate, useParams, useSearch } from '@tanstack/react-router';
import { useEffect, useMemo, useState } from 'react';
import { Composer } from '../../chat-ui/composer/Composer';
import { errorMessage } from '../../foundation/api-error';
import { commentsKey, POSTS_MENTION_SOURCE } from '../../foundation/post-keys';
import type { Comment } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { Button } from '../../foundation/ui/Button';
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { ReplyIcon } from '../../foundation/ui/icons';
import { MemberBadge } from '../../foundation/ui/MemberBadge';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { usePostUpdater } from '../post-caches';
import { usePost } from '../post-queries';
import { PostCard } from '../PostCard';
import { createComment, deleteComment } from '../posts-api';
import { BackHeader } from './BackHeader';
import { useComments } from './comment-queries';
import {
  buildCommentTree,
  deleteConfirmText,
  firstNameOf,
  removeComment,
  repliesUnder,
  replaceComment,
  type CommentPages,
} from './comment-tree';
import { CommentThread } from './CommentThread';
import { mentionSource } from './CommentItem';
import { useCommentJump } from './use-comment-jump';
import '../community.css';
import './post-detail.css';

export interface CommentReplyTarget {
  comment: Comment;
  threadId: number;
}

export function PostDetailPage() {
  const params = useParams({ strict: false }) as { postId?: string };
  const search = useSearch({ strict: false }) as { comment?: number; parent?: number };
  const postId = Number(params.postId);
  const client = useQueryClient();
  const navigate = useNavigate();
  const updatePost = usePostUpdater();
  const post = usePost(postId);
  const comments = useComments(postId);
  const tree = useMemo(() => buildCommentTree(comments.data), [comments.data]);
  const [reply, setReply] = useState<CommentReplyTarget | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<number>>(() => new Set(search.parent ? [search.parent] : []));
  const [toDelete, setToDelete] = useState<Comment | null>(null);
  // A refused comment's error belongs to the box it was sent from (by its draft key).
  const [sendError, setSendError] = useState<{ box: string; text: string } | null>(null);
  const expand = (id: number) => setExpanded((set) => (set.has(id) ? set : new Set(set).add(id)));
  const jump = useCommentJump({ target: search.comment, parent: search.parent, comments, tree, expanded, expand });

  const hidden = post.data?.is_hidden === true;
  useEffect(() => {
    if (hidden) void navigate({ to: '/home', replace: true });
  }, [hidden, navigate]);

  const editPages = (change: (data: CommentPages | undefined) => CommentPages | undefined) =>
    client.setQueryData<CommentPages>(commentsKey(postId), change);

  const draftKey = `comment-${postId}-${reply ? reply.comment.id : 'root'}`;
  const send = async (content: string) => {
    const box = draftKey;
    const target = reply;
    setSendError((shown) => (shown?.box === box ? null : shown));
    try {
      await createComment({ post_id: postId, content, parent_id: target?.comment.id ?? null });
    } catch (error) {
      setSendError({ box, text: errorMessage(error) });
      throw error;
    }
    if (target) expand(target.threadId);
    // The member may have moved on to answer someone else meanwhile.
    setReply((current) => (current?.comment.id === target?.comment.id ? null : current));
    updatePost(postId, (cached) => ({ ...cached, comments_count: cached.comments_count + 1 }));
    void client.invalidateQueries({ queryKey: commentsKey(postId) });
  };

  const confirmDelete = async () => {
    const comment = toDelete;
    setToDelete(null);
    if (!comment) return;
    try {
      await deleteComment(comment.id);
    } catch (error) {
      toast.error(errorMessage(error, 'Could not delete the comment.'));
      return;
    }
    // The service deletes the replies under it too, wherever they stand.
    const { data, gone } = removeComment(client.getQueryData<CommentPages>(commentsKey(postId)), comment);
    editPages(() => data);
    updatePost(postId, (cached) => ({ ...cached, comments_count: Math.max(0, cached.comments_count - gone.size) }));
    setReply((target) => (target && (gone.has(target.comment.id) || target.threadId === comment.id) ? null : target));
    toast.success('Comment deleted');
  };

  const replyName = reply?.comment.user.name;
  const confirmText = toDelete ? deleteConfirmText(toDelete, repliesUnder(comments.data, toDelete.id).size) : { title: '', body: '' };

  return (
    <div className="detail-page community-page">
      <BackHeader title="Post" />
      <div className="detail-scroll">
        <div className="detail-column">
          {post.isPending ? (
            <PageSpinner />
          ) : post.isError ? (
            <ErrorState message={errorMessage(post.error)} onRetry={() => void post.refetch()} />
          ) : (
            <PostCard post={post.data} detail />
          )}
          <section className="comments" aria-labelledby="comments-title">
            <h2 id="comments-title" className="comments-title">
              Comments
            </h2>
            {jump.missing && (
              <p role="status" className="comments-notice">
                That comment isn&apos;t available any more — it may have been deleted.
              </p>
            )}
            {comments.isPending ? (
              <PageSpinner />
            ) : comments.isError && tree.length === 0 ? (
              <ErrorState message={errorMessage(comments.error)} onRetry={() => void comments.refetch()} />
            ) : tree.length === 0 ? (
              <p className="comments-empty">No comments yet. Be the first to reply.</p>
            ) : (
              <div className="comments-list">
                {tree.map((comment) => (
                  <CommentThread
                    key={comment.id}
                    comment={comment}
                    open={expanded.has(comment.id)}
                    onToggle={() =>
                      setExpanded((set) => {
                        const next = new Set(set);
                        if (!next.delete(comment.id)) next.add(comment.id);
                        return next;
                      })
                    }
                    onReply={(target, threadId) => setReply({ comment: target, threadId })}
                    onEdited={(edited) => editPages((data) => replaceComment(data, edited))}
                    onDelete={setToDelete}
                    highlightId={jump.highlightId}
                  />
                ))}
              </div>
            )}
            {comments.isFetchNextPageError && (
              <p role="alert" className="comments-notice">
                Couldn&apos;t load more comments.
              </p>
            )}
            {comments.hasNextPage && (
              <Button
                variant="outline"
                size="sm"
                className="comments-more"
                loading={comments.isFetchingNextPage}
                onClick={() => void comments.fetchNextPage()}
              >
                Load more comments
              </Button>
            )}
          </section>
        </div>
      </div>
      <div className="detail-bottom">
        {reply && (
          <div className="reply-banner">
            <ReplyIcon aria-hidden="true" />
            <span>
              Replying to <strong>{replyName || 'comment'}</strong>
            </span>
            {reply.comment.user.has_emberline && <MemberBadge />}
            <button type="button" className="reply-cancel" aria-label="Cancel reply" title="Cancel reply" onClick={() => setReply(null)}>
              ✕
            </button>
          </div>
        )}
        <Composer
          key={draftKey}
          variant="comment"
          placeholder={reply ? `Reply to ${firstNameOf(replyName, 'comment')}…` : 'Write a comment…'}
          submitLabel={reply ? 'Reply' : 'Post'}
          onSend={send}
          onEscape={reply ? () => setReply(null) : undefined}
          mentionSource={mentionSource}
          mentionKey={POSTS_MENTION_SOURCE}
          autoFocus={reply !== null}
          draftKey={draftKey}
        />
        {sendError?.box === draftKey && <p className="comments-send-error">{sendError.text}</p>}
      </div>
      <ConfirmDialog
        open={toDelete !== null}
        onClose={() => setToDelete(null)}
        onConfirm={() => void confirmDelete()}
        title={confirmText.title}
        body={confirmText.body}
        confirmLabel="Delete"
        destructive
      />
    </div>
  );
}
