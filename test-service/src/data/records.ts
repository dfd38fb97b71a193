// The records members receive, built from the rows for one viewer: read
// state, likes, saves and hidden posts differ from member to member.
import { mediaUrl, type ServiceContext } from '../context';
import type { CommentRow, GroupRow, MessageRow, NotificationRow, PostRow, UserRow } from './types';

export function userSummary(ctx: ServiceContext, userId: number) {
  const user = ctx.store.users.get(userId);
  if (!user) {
    return { id: userId, name: null, profile_image_url: null, job_title: null, company: null, location: null, bio: null, is_partner: null, has_emberline: false };
  }
  return {
    id: user.id,
    name: user.name,
    profile_image_url: mediaUrl(ctx, user.profile_image),
    job_title: user.job_title,
    company: user.company,
    location: user.location,
    bio: user.bio,
    is_partner: user.is_partner,
    has_emberline: user.has_emberline,
  };
}

export function profileComplete(user: UserRow): boolean {
  return Boolean(user.name?.trim()) && Boolean(user.job_title?.trim()) && user.accept_terms_and_privacy;
}

export function userRecord(ctx: ServiceContext, user: UserRow) {
  return {
    id: user.id,
    name: user.name,
    email: user.email,
    profile_image: user.profile_image,
    profile_image_url: mediaUrl(ctx, user.profile_image),
    mobile_number: user.mobile_number,
    job_title: user.job_title,
    company: user.company,
    location: user.location,
    bio: user.bio,
    accept_terms_and_privacy: user.accept_terms_and_privacy,
    profile_complete: profileComplete(user),
    notify_push_enabled: user.notify_push_enabled,
    notify_email_updates: user.notify_email_updates,
    notify_sms_alerts: user.notify_sms_alerts,
    notify_mentions_replies: user.notify_mentions_replies,
    notify_messages: user.notify_messages,
    notify_promotions: user.notify_promotions,
    membership_crown: user.membership_crown,
    has_valid_subscription: user.has_valid_subscription,
    has_emberline: user.has_emberline,
  };
}

export function unreadNotificationCount(ctx: ServiceContext, userId: number): number {
  let count = 0;
  for (const note of ctx.store.notifications.values()) if (note.user_id === userId && note.read_at === null) count += 1;
  return count;
}

export function meRecord(ctx: ServiceContext, user: UserRow) {
  return { user: userRecord(ctx, user), unread_count: unreadNotificationCount(ctx, user.id) };
}

/** Reactions with the most used first; equal counts keep the order they appeared in. */
export function reactionList(message: MessageRow) {
  return [...message.reactions.entries()]
    .map(([emoji, userIds]) => ({ emoji, count: userIds.length, user_ids: [...userIds] }))
    .filter((reaction) => reaction.count > 0)
    .sort((a, b) => b.count - a.count);
}

function replyTo(ctx: ServiceContext, id: number | null) {
  if (id === null) return null;
  const quoted = ctx.store.messages.get(id);
  if (!quoted) return null;
  const sender = ctx.store.users.get(quoted.user_id);
  return {
    id: quoted.id,
    user: { id: quoted.user_id, name: sender?.name ?? null, has_emberline: sender?.has_emberline ?? false },
    type: quoted.type,
    content: quoted.is_deleted ? null : quoted.content,
    media_url: quoted.is_deleted ? null : mediaUrl(ctx, quoted.media_path),
    thumbnail_url: quoted.is_deleted ? null : mediaUrl(ctx, quoted.thumbnail_path),
    duration_ms: quoted.duration_ms,
    is_deleted: quoted.is_deleted,
  };
}

/** A message as one member sees it; with no viewer (realtime events) the read state is left null. */
export function messageRecord(ctx: ServiceContext, message: MessageRow, viewerId: number | null) {
  let isRead: boolean | null = null;
  let readAt: string | null = null;
  if (viewerId !== null && viewerId !== message.user_id) {
    const state = ctx.store.membership(viewerId, message.chat_group_id);
    readAt = state.read_ids.get(message.id) ?? null;
    isRead = message.id <= state.read_up_to || readAt !== null;
  }
  const deleted = message.is_deleted;
  return {
    id: message.id,
    chat_group_id: message.chat_group_id,
    user_id: message.user_id,
    user: userSummary(ctx, message.user_id),
    type: message.type,
    content: deleted ? null : message.content,
    media_url: deleted ? null : mediaUrl(ctx, message.media_path),
    thumbnail_url: deleted ? null : mediaUrl(ctx, message.thumbnail_path),
    duration_ms: message.duration_ms,
    waveform: deleted ? null : message.waveform,
    width: message.width,
    height: message.height,
    transcript: deleted ? null : message.transcript,
    reply_to: deleted ? null : replyTo(ctx, message.reply_to_id),
    reactions: deleted ? [] : reactionList(message),
    link_preview: deleted ? null : message.link_preview,
    edited_at: message.edited_at,
    is_deleted: deleted,
    created_at: message.created_at,
    updated_at: message.updated_at,
    read_at: readAt,
    is_read: isRead,
  };
}

export function unreadCount(ctx: ServiceContext, group: GroupRow, userId: number): number {
  const state = ctx.store.membership(userId, group.id);
  let count = 0;
  for (let i = group.messages.length - 1; i >= 0; i--) {
    const message = group.messages[i]!;
    if (message.id <= state.read_up_to) break;
    if (message.user_id !== userId && !message.is_deleted && !state.read_ids.has(message.id)) count += 1;
  }
  return count;
}

export function groupRecord(ctx: ServiceContext, group: GroupRow, viewerId: number) {
  const blocked = ctx.store.blockedBy(viewerId);
  let latest: MessageRow | null = null;
  for (let i = group.messages.length - 1; i >= 0; i--) {
    const message = group.messages[i]!;
    if (!blocked.has(message.user_id)) {
      latest = message;
      break;
    }
  }
  return {
    id: group.id,
    name: group.name,
    description: group.description,
    locked: group.locked,
    order: group.order,
    unread_count: unreadCount(ctx, group, viewerId),
    icon_url: mediaUrl(ctx, group.icon_path),
    notification_level: ctx.store.membership(viewerId, group.id).level,
    latest_message: latest ? messageRecord(ctx, latest, viewerId) : null,
    created_at: group.created_at,
    updated_at: group.updated_at,
  };
}

export function categoryRecord(ctx: ServiceContext, id: number | null) {
  if (id === null) return null;
  const category = ctx.store.categories.get(id);
  return category ? { id: category.id, name: category.name } : null;
}

export function commentCount(ctx: ServiceContext, postId: number, viewerId: number): number {
  const blocked = ctx.store.blockedBy(viewerId);
  let count = 0;
  for (const comment of ctx.store.comments.values()) if (comment.post_id === postId && !blocked.has(comment.user_id)) count += 1;
  return count;
}

export function postRecord(ctx: ServiceContext, post: PostRow, viewerId: number) {
  const savedAt = ctx.store.saves.get(`${viewerId}:${post.id}`) ?? null;
  return {
    id: post.id,
    content: post.content,
    is_hidden: ctx.store.isHidden(viewerId, post.id),
    images: (post.older_shape ? [...post.images] : [...post.images].sort((a, b) => a.order - b.order)).map((image) => ({
      id: image.id,
      post_id: post.id,
      ...(post.older_shape && image.order === 0 ? {} : { order: image.order }),
      image_path_url: mediaUrl(ctx, image.path),
    })),
    ...(post.older_shape ? {} : { post_category_id: post.post_category_id }),
    category: categoryRecord(ctx, post.post_category_id),
    user_id: post.user_id,
    user: userSummary(ctx, post.user_id),
    likes_count: post.like_user_ids.size,
    liked_by_user: post.like_user_ids.has(viewerId),
    comments_count: commentCount(ctx, post.id, viewerId),
    created_at: post.created_at,
    updated_at: post.updated_at,
    edited_at: post.edited_at,
    is_edited: post.edited_at !== null,
    is_saved: savedAt !== null,
    saved_at: savedAt,
  };
}

export function feedItem(ctx: ServiceContext, post: PostRow, viewerId: number) {
  return { type: 'POST', ...postRecord(ctx, post, viewerId) };
}

/** A comment with its replies nested under it, oldest first, without blocked members. */
export function commentRecord(ctx: ServiceContext, comment: CommentRow, all: CommentRow[]): Record<string, unknown> {
  const children = all.filter((other) => other.parent_id === comment.id);
  return {
    id: comment.id,
    post_id: comment.post_id,
    parent_id: comment.parent_id,
    content: comment.content,
    user_id: comment.user_id,
    user: userSummary(ctx, comment.user_id),
    children: children.map((child) => commentRecord(ctx, child, all)),
    created_at: comment.created_at,
    updated_at: comment.updated_at,
    edited_at: comment.edited_at,
    is_edited: comment.edited_at !== null,
    replies_count: children.length,
  };
}

export function notificationRecord(note: NotificationRow) {
  return {
    ...note.fields,
    notification_id: note.notification_id,
    type_id: note.type_id,
    type: note.type,
    timestamp: note.created_at,
    created_at: note.created_at,
    read_at: note.read_at,
  };
}

export function blockRecord(ctx: ServiceContext, block: { id: number; blocked_user_id: number; created_at: string }) {
  const blocked = ctx.store.users.get(block.blocked_user_id);
  return {
    id: block.id,
    blocked_user_id: block.blocked_user_id,
    created_at: block.created_at,
    blocked_at: block.created_at,
    blocked: blocked
      ? { id: blocked.id, name: blocked.name, profile_image_url: mediaUrl(ctx, blocked.profile_image), has_emberline: blocked.has_emberline }
      : null,
  };
}
