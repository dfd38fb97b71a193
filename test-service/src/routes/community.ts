// The feed, posts, likes, saves, comments, topics, events and partners.
import { z } from 'zod';
import { isoNow, mediaUrl, type ServiceContext } from '../context';
import { forbidden, invalidField, notFound } from '../http/errors';
import { created, idParam, ok, type Router } from '../http/router';
import { pageRequest, paginate, wholeNumber } from '../http/paging';
import { parseOr422 } from '../http/validate';
import { commentRecord, feedItem, postRecord } from '../data/records';
import type { CommentRow, PostRow, UserRow } from '../data/types';
import { notifyComment, notifyMentions } from '../data/notify';
import { id, objectBody } from './rules';

export const MAX_POST_IMAGES = 10;
const MAX_POST_CONTENT = 10_000;
const MAX_COMMENT_CONTENT = 5_000;
const MAX_SEARCH = 100;
const TRENDING_SIZE = 10;

const byNewest = (a: PostRow, b: PostRow) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : b.id - a.id);
const byOldest = (a: CommentRow, b: CommentRow) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : a.id - b.id);

const postText = z
  .string({ error: 'The content must be text.' })
  .max(MAX_POST_CONTENT, { error: `The content may not be longer than ${MAX_POST_CONTENT} characters.` });
const imagePaths = z
  .array(z.string({ error: 'Each image must be the path of an uploaded file.' }), { error: 'The images must be a list of uploaded files.' })
  .max(MAX_POST_IMAGES, { error: `A post may have at most ${MAX_POST_IMAGES} photos.` });
const commentText = z
  .string({ error: 'The content field is required.' })
  .trim()
  .min(1, { error: 'The content field is required.' })
  .max(MAX_COMMENT_CONTENT, { error: `The content may not be longer than ${MAX_COMMENT_CONTENT} characters.` });

export function communityRoutes(router: Router<UserRow>, ctx: ServiceContext): void {
  const { store } = ctx;

  /** The posts a member's lists show: none they hid, none by members they blocked. */
  const visiblePosts = (user: UserRow): PostRow[] => {
    const blocked = store.blockedBy(user.id);
    return [...store.posts.values()].filter((post) => !store.isHidden(user.id, post.id) && !blocked.has(post.user_id)).sort(byNewest);
  };

  const findPost = (params: Record<string, string>, name = 'postId'): PostRow => {
    const post = store.posts.get(idParam(params, name, 'Post'));
    if (!post) throw notFound('Post');
    return post;
  };

  const checkCategory = (categoryId: number | null | undefined) => {
    if (categoryId != null && !store.categories.has(categoryId)) throw invalidField('post_category_id', 'The category does not exist.');
  };

  const checkImages = (user: UserRow, paths: string[] | undefined) => {
    paths?.forEach((path, index) => {
      if (!ctx.storage.ownedBy(path, user.id)) throw invalidField(`images.${index}`, 'Each image must be a file you uploaded.');
    });
  };

  router.on('GET', 'api/feed', ({ user, query }) => {
    const request = pageRequest(query);
    const search = (query.get('search') ?? '').trim().slice(0, MAX_SEARCH).toLowerCase();
    const categoryText = query.get('category_id');
    const categoryId = categoryText === null || categoryText === '' ? null : wholeNumber(categoryText, 0);
    if (categoryId === null && categoryText !== null && categoryText !== '') {
      throw invalidField('category_id', 'The category id must be a category id.');
    }
    const refresh = query.get('refresh');
    if (refresh !== null && refresh !== '0' && refresh !== '1') throw invalidField('refresh', 'The refresh field must be 1 or 0.');
    const posts = visiblePosts(user).filter((post) => {
      if (categoryId !== null && post.post_category_id !== categoryId) return false;
      if (!search) return true;
      const author = store.users.get(post.user_id)?.name ?? '';
      return (post.content ?? '').toLowerCase().includes(search) || author.toLowerCase().includes(search);
    });
    const page = paginate(posts, request, (post) => feedItem(ctx, post, user.id)) as { data: Record<string, unknown>[] };
    // Entries of other kinds share the first page of the unfiltered feed.
    if (request.page === 1 && !search && categoryId === null) {
      for (const extra of store.feedExtras) page.data.splice(Math.min(extra.position, page.data.length), 0, { ...extra.entry });
    }
    return ok(page);
  });

  router.on('GET', 'api/trending', ({ user }) => {
    const score = (post: PostRow) => post.like_user_ids.size + 2 * [...store.comments.values()].filter((c) => c.post_id === post.id).length;
    const posts = visiblePosts(user)
      .map((post) => ({ post, score: score(post) }))
      .sort((a, b) => b.score - a.score || byNewest(a.post, b.post))
      .slice(0, TRENDING_SIZE);
    return ok(posts.map(({ post }) => feedItem(ctx, post, user.id)));
  });

  router.on('GET', 'api/posts/:postId', ({ user, params }) => ok(postRecord(ctx, findPost(params), user.id)));

  router.on('POST', 'api/posts', ({ user, body }) => {
    const request = parseOr422(
      z.object({
        content: postText.nullable().optional(),
        post_category_id: id('post category id').nullable().optional(),
        images: imagePaths.optional(),
      }),
      objectBody(body),
    );
    const content = request.content?.trim() || null;
    const images = request.images ?? [];
    if (!content && images.length === 0) throw invalidField('content', 'Write something or add a photo.');
    checkCategory(request.post_category_id);
    checkImages(user, images);
    const now = isoNow(ctx);
    const postId = store.nextId('post');
    const post: PostRow = {
      id: postId,
      user_id: user.id,
      content,
      post_category_id: request.post_category_id ?? null,
      images: images.map((path, order) => ({ id: store.nextId('post-image'), post_id: postId, order, path })),
      like_user_ids: new Set(),
      created_at: now,
      updated_at: now,
      edited_at: null,
    };
    store.posts.set(post.id, post);
    if (content) notifyMentions(ctx, content, user, { kind: 'post', post });
    return created(postRecord(ctx, post, user.id), 'Posted.');
  });

  router.on('PATCH', 'api/posts/:postId', ({ user, params, body }) => {
    const post = findPost(params);
    if (post.user_id !== user.id) throw forbidden('You can only edit your own posts.');
    const update = parseOr422(
      z.object({
        content: postText.nullable().optional(),
        post_category_id: id('post category id').nullable().optional(),
        removed_images: z.array(id('removed image id'), { error: 'The removed images must be a list of image ids.' }).optional(),
        images: imagePaths.optional(),
      }),
      objectBody(body),
    );
    checkCategory(update.post_category_id);
    checkImages(user, update.images);
    update.removed_images?.forEach((imageId, index) => {
      if (!post.images.some((image) => image.id === imageId)) throw invalidField(`removed_images.${index}`, 'The image is not one of this post.');
    });
    const removed = new Set(update.removed_images ?? []);
    const kept = post.images.filter((image) => !removed.has(image.id));
    const added = update.images ?? [];
    if (kept.length + added.length > MAX_POST_IMAGES) throw invalidField('images', `A post may have at most ${MAX_POST_IMAGES} photos.`);
    const content = update.content === undefined ? post.content : update.content?.trim() || null;
    if (!content && kept.length + added.length === 0) throw invalidField('content', 'Write something or add a photo.');
    const start = kept.reduce((max, image) => Math.max(max, image.order + 1), 0);
    post.images = [...kept, ...added.map((path, i) => ({ id: store.nextId('post-image'), post_id: post.id, order: start + i, path }))];
    post.content = content;
    if (update.post_category_id !== undefined) post.post_category_id = update.post_category_id;
    const now = isoNow(ctx);
    post.edited_at = now;
    post.updated_at = now;
    return ok(postRecord(ctx, post, user.id), 'Post updated.');
  });

  router.on('DELETE', 'api/posts/:postId', ({ user, params }) => {
    const post = findPost(params);
    if (post.user_id !== user.id) throw forbidden('You can only delete your own posts.');
    store.deletePost(post.id);
    return ok(null, 'Post deleted.');
  });

  router.on('POST', 'api/posts/:postId/likes', ({ user, params }) => {
    const post = findPost(params);
    post.like_user_ids.add(user.id);
    return ok(postRecord(ctx, post, user.id));
  });

  router.on('DELETE', 'api/posts/:postId/likes', ({ user, params }) => {
    const post = findPost(params);
    post.like_user_ids.delete(user.id);
    return ok(postRecord(ctx, post, user.id));
  });

  router.on('POST', 'api/posts/:postId/save', ({ user, params }) => {
    const post = findPost(params);
    if (!store.isSaved(user.id, post.id)) store.saves.set(`${user.id}:${post.id}`, isoNow(ctx));
    return ok(null, 'Saved.');
  });

  router.on('DELETE', 'api/posts/:postId/save', ({ user, params }) => {
    const post = findPost(params);
    store.saves.delete(`${user.id}:${post.id}`);
    return ok(null, 'Removed from saved posts.');
  });

  router.on('GET', 'api/saved-posts', ({ user, query }) => {
    const request = pageRequest(query);
    const saved = [...store.saves.entries()]
      .filter(([key]) => key.startsWith(`${user.id}:`))
      .map(([key, savedAt]) => ({ post: store.posts.get(Number(key.split(':')[1])), savedAt }))
      .filter((entry): entry is { post: PostRow; savedAt: string } => entry.post !== undefined)
      .sort((a, b) => (a.savedAt < b.savedAt ? 1 : a.savedAt > b.savedAt ? -1 : b.post.id - a.post.id));
    return ok(paginate(saved, request, ({ post }) => postRecord(ctx, post, user.id)));
  });

  router.on('GET', 'api/posts/:postId/comments', ({ user, params, query }) => {
    const post = findPost(params);
    const request = pageRequest(query);
    const blocked = store.blockedBy(user.id);
    const all = [...store.comments.values()].filter((comment) => comment.post_id === post.id).sort(byOldest);
    // A blocked member's comment goes with the replies under it.
    const hidden = new Set<number>();
    for (const comment of all) {
      if (blocked.has(comment.user_id) || (comment.parent_id !== null && hidden.has(comment.parent_id))) hidden.add(comment.id);
    }
    const shown = all.filter((comment) => !hidden.has(comment.id));
    const threaded = query.get('threaded') === '1' || query.get('threaded') === 'true';
    const rows = threaded ? shown.filter((comment) => comment.parent_id === null) : shown;
    return ok(paginate(rows, request, (comment) => commentRecord(ctx, comment, threaded ? shown : [])));
  });

  router.on('POST', 'api/comments', ({ user, body }) => {
    const request = parseOr422(
      z.object({ post_id: id('post id'), content: commentText, parent_id: id('parent id').nullable().optional() }),
      objectBody(body),
    );
    const post = store.posts.get(request.post_id);
    if (!post) throw invalidField('post_id', 'The post does not exist.');
    const parentId = request.parent_id ?? null;
    if (parentId !== null && store.comments.get(parentId)?.post_id !== post.id) {
      throw invalidField('parent_id', 'The comment replied to is not on this post.');
    }
    const now = isoNow(ctx);
    const comment: CommentRow = {
      id: store.nextId('comment'),
      post_id: post.id,
      parent_id: parentId,
      user_id: user.id,
      content: request.content,
      created_at: now,
      updated_at: now,
      edited_at: null,
    };
    store.comments.set(comment.id, comment);
    notifyComment(ctx, post, comment, user);
    return created(commentRecord(ctx, comment, []), 'Comment posted.');
  });

  const ownComment = (user: UserRow, params: Record<string, string>, action: string): CommentRow => {
    const comment = store.comments.get(idParam(params, 'commentId', 'Comment'));
    if (!comment) throw notFound('Comment');
    if (comment.user_id !== user.id) throw forbidden(`You can only ${action} your own comments.`);
    return comment;
  };

  router.on('PATCH', 'api/comments/:commentId', ({ user, params, body }) => {
    const comment = ownComment(user, params, 'edit');
    const { content } = parseOr422(z.object({ content: commentText }), objectBody(body));
    const now = isoNow(ctx);
    comment.content = content;
    comment.edited_at = now;
    comment.updated_at = now;
    const siblings = [...store.comments.values()].filter((other) => other.post_id === comment.post_id).sort(byOldest);
    return ok(commentRecord(ctx, comment, siblings), 'Comment updated.');
  });

  router.on('DELETE', 'api/comments/:commentId', ({ user, params }) => {
    const comment = ownComment(user, params, 'delete');
    const doomed = new Set([comment.id]);
    for (const other of [...store.comments.values()].sort(byOldest)) {
      if (other.parent_id !== null && doomed.has(other.parent_id)) doomed.add(other.id);
    }
    for (const commentId of doomed) store.comments.delete(commentId);
    return ok(null, 'Comment deleted.');
  });

  router.on('GET', 'api/categories', () => ok([...store.categories.values()].map((category) => ({ ...category }))));

  router.on('GET', 'api/experiences', ({ query }) => {
    const request = pageRequest(query, 12);
    return ok(paginate(store.experiences, request, (experience) => ({ ...experience })));
  });

  router.on('GET', 'api/partners', ({ query }) => {
    const request = pageRequest(query);
    const search = (query.get('search') ?? '').trim().toLowerCase();
    const partners = store.partners
      .filter(
        (partner) =>
          !search ||
          [partner.company_name, partner.location, partner.description, partner.quillfen_reward].some((text) =>
            (text ?? '').toLowerCase().includes(search),
          ),
      )
      .sort((a, b) => a.company_name.localeCompare(b.company_name) || a.id - b.id);
    return ok(
      paginate(partners, request, (partner) => ({
        id: partner.id,
        company_name: partner.company_name,
        location: partner.location,
        website_link: partner.website_link,
        company_logo_full: mediaUrl(ctx, partner.logo_path),
        description: partner.description,
        quillfen_reward: partner.quillfen_reward,
        contact_email: partner.contact_email,
        locked: partner.locked,
        uploads_full: partner.upload_paths.map((path) => mediaUrl(ctx, path)),
        created_at: partner.created_at,
      })),
    );
  });
}
