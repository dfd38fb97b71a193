// One post wherever posts are listed, and at the top of its own page: the text
// with its clamp, the pictures, and every action on a post.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { watchSize } from '../chat-ui/bubbles/clamp-observer';
import { useHideBlock } from '../chat/hide-block';
import { errorMessage } from '../foundation/api-error';
import { appConfig } from '../foundation/config';
import { classNames, formatDateTime, formatRelativeTime, pluralize } from '../foundation/format';
import { LinkifiedText } from '../foundation/LinkifiedText';
import { useMe } from '../foundation/me';
import { copyImage, copyText, saveMedia } from '../foundation/media';
import { openExternal } from '../foundation/platform';
import { profileCardTrigger } from '../foundation/profile-card';
import type { Post } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { Avatar } from '../foundation/ui/Avatar';
import { ConfirmDialog } from '../foundation/ui/ConfirmDialog';
import { ContextMenu, type MenuItem } from '../foundation/ui/ContextMenu';
import { BookmarkIcon, CommentIcon, HeartIcon } from '../foundation/ui/icons';
import { Lightbox } from '../foundation/ui/Lightbox';
import { MemberBadge } from '../foundation/ui/MemberBadge';
import { MoreButton } from '../foundation/ui/MoreButton';
import { ReportDialog, type ReportTarget } from '../foundation/ui/ReportDialog';
import { useContextMenu } from '../foundation/ui/use-context-menu';
import { EditPostDialog } from './composer/EditPostDialog';
import { useLikeToggle } from './like-toggle';
import { removeDeletedPost } from './post-caches';
import { sortedImages } from './post-images';
import { TilePicture } from './TilePicture';
import { deletePost } from './posts-api';
import { useSaveToggle } from './save-toggle';
import './post-card.css';

export const LIST_TILE_LIMIT = 6;

export interface PostCardProps {
  post: Post;
  detail?: boolean;
  className?: string;
}

/** The web address of a post: opened as a link, the route table turns it into the post page. */
export function postWebAddress(id: number): string {
  return `${appConfig.apiBase}post?post_id=${id}`;
}

function textIsSelected(): boolean {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.toString() !== '';
}

export function PostCard({ post, detail = false, className }: PostCardProps) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const me = useMe();
  const like = useLikeToggle();
  const save = useSaveToggle();
  const postMenu = useContextMenu();
  const imageMenu = useContextMenu();
  const [menuImage, setMenuImage] = useState<string | null>(null);
  const [report, setReport] = useState<ReportTarget | null>(null);
  const [lightbox, setLightbox] = useState<number | null>(null);
  const [editing, setEditing] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [overflows, setOverflows] = useState(false);
  const text = useRef<HTMLDivElement>(null);

  const own = me.data?.user.id !== undefined && me.data.user.id === post.user.id;
  const authorName = post.user.name || '';
  const firstName = authorName.trim().split(/\s+/)[0] || 'user';
  const images = sortedImages(post.images);
  const shown = detail ? images : images.slice(0, LIST_TILE_LIMIT);
  const hiddenCount = detail ? 0 : images.length - LIST_TILE_LIMIT;

  const openPost = () => void navigate({ to: '/post/$postId', params: { postId: String(post.id) } });
  const leaveForHome = () => {
    if (detail) void navigate({ to: '/home', replace: true });
  };
  // The flow has taken the hidden post, or the blocked member's posts, out of the cached lists.
  const hideBlock = useHideBlock({ onHidden: leaveForHome, onBlocked: leaveForHome });

  // Measured after layout and again whenever the text box changes size.
  const clamped = !detail && Boolean(post.content);
  useLayoutEffect(() => {
    const element = text.current;
    if (!element || !clamped) return;
    const measure = () => setOverflows(element.scrollHeight - element.clientHeight > 1);
    measure();
    return watchSize(element, measure);
  }, [clamped, post.content]);

  const onCardClick = (event: MouseEvent<HTMLElement>) => {
    if (detail) return;
    const target = event.target as Element;
    // Clicks from the card's own overlays (menus and the viewer live in portals) are not clicks on the card.
    if (!(target instanceof Node) || !event.currentTarget.contains(target)) return;
    if (target.closest('a, button, dialog, input, textarea, select, [role="menu"]')) return;
    if (textIsSelected()) return;
    openPost();
  };

  const toggleSave = () => save.mutate({ post, saved: post.is_saved });
  const postMenuItems: MenuItem[] = [
    { label: post.is_saved ? 'Unsave post' : 'Save post', onSelect: toggleSave },
    { label: 'Copy link', onSelect: () => void copyText(postWebAddress(post.id), 'Link') },
    ...(own
      ? [
          { label: 'Edit post', onSelect: () => setEditing(true) },
          { label: 'Delete post', destructive: true, onSelect: () => setConfirmDelete(true) },
        ]
      : [
          { label: 'Hide post', onSelect: () => hideBlock.setConfirm({ kind: 'hide', postId: post.id }) },
          {
            label: 'Report post',
            destructive: true,
            onSelect: () => setReport({ content_type: 'post', content_id: post.id, label: 'post' }),
          },
          {
            label: `Report ${firstName}`,
            destructive: true,
            onSelect: () => setReport({ content_type: 'user', content_id: post.user.id, label: authorName || 'user' }),
          },
          {
            label: `Block ${firstName}`,
            destructive: true,
            onSelect: () => hideBlock.setConfirm({ kind: 'block', userId: post.user.id, name: authorName || 'this user' }),
          },
        ]),
  ];

  const imageIndex = () => Math.max(0, images.findIndex((image) => image.image_path_url === menuImage));
  const imageMenuItems: MenuItem[] = [
    { label: 'Open image', onSelect: () => setLightbox(imageIndex()) },
    { label: 'Save image…', onSelect: () => menuImage && void saveMedia(menuImage) },
    { label: 'Copy image', onSelect: () => menuImage && void copyImage(menuImage) },
  ];

  // Not optimistic: the post stays until the service confirms, and the dialog stays open on a failure.
  const deletion = useMutation({
    mutationFn: (id: number) => deletePost(id),
    onSuccess: (_answer, id) => {
      setConfirmDelete(false);
      removeDeletedPost(client, id);
      toast.success('Post deleted');
      leaveForHome();
    },
    onError: (error) => toast.error(errorMessage(error, 'Could not delete the post.')),
  });
  const confirmDeletion = () => deletion.mutate(post.id);

  const subtitle = [post.user.job_title, post.user.company].filter(Boolean).join(' · ');
  const stop = (event: MouseEvent) => event.stopPropagation();

  return (
    <article className={classNames('post-card', !detail && 'post-card-link', className)} onClick={onCardClick}>
      <header className="post-card-header">
        <button {...profileCardTrigger(post.user)} className="post-card-avatar">
          <Avatar src={post.user.profile_image_url} name={post.user.name} size="md" />
        </button>
        <div className="post-card-author">
          <div className="post-card-name-line">
            <button {...profileCardTrigger(post.user)} aria-label={undefined} className="post-card-name">
              {authorName || 'Member'}
            </button>
            {post.user.has_emberline && <MemberBadge />}
            {post.user.is_partner && <span className="post-card-tag">Partner</span>}
          </div>
          {subtitle && <div className="post-card-subtitle">{subtitle}</div>}
        </div>
        <span className="post-card-time">
          {formatRelativeTime(post.created_at)}
          {post.is_edited && (
            <span title={post.edited_at ? `Edited ${formatDateTime(post.edited_at)}` : undefined}> · Edited</span>
          )}
        </span>
        <MoreButton onClick={(element) => postMenu.openFromButton(element)} />
      </header>

      {post.content && (
        <>
          <div ref={text} className={classNames('post-card-text', clamped && 'post-card-clamp')}>
            <LinkifiedText content={post.content} onOpenLink={(url) => void openExternal(url)} />
          </div>
          {clamped && overflows && (
            <button
              type="button"
              className="post-card-more"
              onClick={(event) => {
                stop(event);
                openPost();
              }}
            >
              Read more
            </button>
          )}
        </>
      )}

      {shown.length > 0 && (
        <div className={classNames('post-card-images', `post-card-images-${Math.min(3, images.length)}`)}>
          {shown.map((image, index) => (
            <button
              key={image.id ?? index}
              type="button"
              className="post-card-tile"
              aria-label={`Open image ${index + 1} of ${images.length}`}
              onClick={(event) => {
                stop(event);
                setLightbox(index);
              }}
              onContextMenu={(event) => {
                stop(event);
                setMenuImage(image.image_path_url);
                imageMenu.openAt(event);
              }}
            >
              <TilePicture src={image.image_path_url} />
              {index === LIST_TILE_LIMIT - 1 && hiddenCount > 0 && <span className="post-card-veil">+{hiddenCount}</span>}
            </button>
          ))}
        </div>
      )}

      <footer className="post-card-actions">
        <button
          type="button"
          className={classNames('post-card-action', post.liked_by_user && 'post-card-liked')}
          aria-pressed={post.liked_by_user}
          onClick={(event) => {
            stop(event);
            like.mutate({ id: post.id, liked: post.liked_by_user });
          }}
        >
          <HeartIcon filled={post.liked_by_user} aria-hidden="true" />
          {post.likes_count > 0 ? post.likes_count : 'Like'}
        </button>
        <button
          type="button"
          className="post-card-action"
          onClick={(event) => {
            stop(event);
            openPost();
          }}
        >
          <CommentIcon aria-hidden="true" />
          {post.comments_count > 0 ? pluralize(post.comments_count, 'comment') : 'Comment'}
        </button>
        {post.category && <span className="post-card-tag">{post.category.name}</span>}
        <button
          type="button"
          className={classNames('post-card-action', 'post-card-save', post.is_saved && 'post-card-saved')}
          aria-pressed={post.is_saved}
          aria-label={post.is_saved ? 'Unsave post' : 'Save post'}
          title={post.is_saved ? 'Saved — click to unsave' : 'Save for later'}
          onClick={(event) => {
            stop(event);
            toggleSave();
          }}
        >
          <BookmarkIcon filled={post.is_saved} aria-hidden="true" />
        </button>
      </footer>

      <ContextMenu anchor={postMenu.anchor} items={postMenuItems} onClose={postMenu.close} />
      <ContextMenu anchor={imageMenu.anchor} items={imageMenuItems} onClose={imageMenu.close} />
      <Lightbox
        items={images.map((image) => ({ url: image.image_path_url, kind: 'image' }))}
        index={lightbox}
        onClose={() => setLightbox(null)}
      />
      <ReportDialog target={report} onClose={() => setReport(null)} />
      {own && <EditPostDialog post={post} open={editing} onClose={() => setEditing(false)} />}
      <ConfirmDialog
        open={confirmDelete}
        onClose={() => setConfirmDelete(false)}
        onConfirm={() => void confirmDeletion()}
        title="Delete this post?"
        body="It's removed for everyone, with its comments. This can't be undone."
        confirmLabel="Delete post"
        destructive
        loading={deletion.isPending}
      />
      <ConfirmDialog
        open={hideBlock.confirm !== null}
        onClose={() => hideBlock.setConfirm(null)}
        onConfirm={hideBlock.run}
        title={hideBlock.dialogProps.title}
        body={hideBlock.dialogProps.body}
        confirmLabel={hideBlock.dialogProps.confirmLabel}
        destructive
        loading={hideBlock.busy}
      />
    </article>
  );
}
