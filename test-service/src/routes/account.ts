// Sign-in, the member's own record, notifications, help, perks, uploads and moderation.
import { z } from 'zod';
import type { ServiceContext } from '../context';
import { isoNow } from '../context';
import { HttpError, invalidField, notFound } from '../http/errors';
import { idParam, ok, rawJson, type Router } from '../http/router';
import { paginate, pageRequest } from '../http/paging';
import { parseOr422 } from '../http/validate';
import { blockRecord, meRecord, notificationRecord, userRecord } from '../data/records';
import type { UserRow } from '../data/types';
import { deleteAccount, newUser } from '../data/members';
import { email, id, objectBody, optionalText, requiredText, switchValue } from './rules';

const REPORT_CONTENT_TYPES = ['post', 'user', 'post_comment', 'chat_message'] as const;
const REPORT_REASONS = ['spam', 'harassment', 'hate_speech', 'violence', 'sexual_content', 'misinformation', 'copyright', 'other'] as const;
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,199}$/;

const profileUpdateSchema = z.object({
  name: requiredText('name', 100).optional(),
  profile_image: z.string({ error: 'The profile image must be the path of an uploaded file.' }).nullable().optional(),
  mobile_number: optionalText('mobile number', 40),
  job_title: optionalText('job title', 120),
  company: optionalText('company', 120),
  location: optionalText('location', 120),
  bio: optionalText('bio', 1000),
  accept_terms_and_privacy: switchValue('accept terms and privacy').optional(),
  notify_push_enabled: switchValue('notify push enabled').optional(),
  notify_email_updates: switchValue('notify email updates').optional(),
  notify_sms_alerts: switchValue('notify sms alerts').optional(),
  notify_mentions_replies: switchValue('notify mentions replies').optional(),
  notify_messages: switchValue('notify messages').optional(),
  notify_promotions: switchValue('notify promotions').optional(),
});

export function accountRoutes(router: Router<UserRow>, ctx: ServiceContext): void {
  const { store } = ctx;

  router.public('POST', 'api/auth/send-magic-link', ({ body }) => {
    const { email: address } = parseOr422(z.object({ email }), objectBody(body));
    ctx.auth.sendMagicLink(address);
    return ok(null, "We've sent a sign-in link to your email.");
  });

  router.public('POST', 'api/auth/swap-code-for-token', ({ body }) => {
    const { email: address, code } = parseOr422(z.object({ email, code: requiredText('code', 200) }), objectBody(body));
    const outcome = ctx.auth.consumeCode(address, code);
    if (!outcome.ok) {
      throw new HttpError(
        401,
        outcome.reason === 'expired'
          ? 'This sign-in code has expired. Request a new link.'
          : 'This sign-in code is not valid. Check it or request a new link.',
      );
    }
    const user = store.userByEmail(address) ?? newUser(ctx, address);
    return ok({ user: userRecord(ctx, user), token: ctx.auth.issueToken(user.id) });
  });

  router.on('GET', 'api/users', ({ user }) => ok(meRecord(ctx, user)));

  router.on('PATCH', 'api/users', ({ user, body }) => {
    const update = parseOr422(profileUpdateSchema, objectBody(body));
    if (update.profile_image != null && !ctx.storage.ownedBy(update.profile_image, user.id)) {
      throw invalidField('profile_image', 'The profile image must be a file you uploaded.');
    }
    for (const [key, value] of Object.entries(update)) {
      if (value === undefined) continue;
      const text = typeof value === 'string' ? value.trim() : value;
      (user as unknown as Record<string, unknown>)[key] = text === '' ? null : text;
    }
    return ok(meRecord(ctx, user), 'Profile updated.');
  });

  router.on('DELETE', 'api/user', ({ user }) => {
    deleteAccount(ctx, user.id);
    return ok(null, 'Your account has been deleted.');
  });

  router.on('GET', 'api/notifications', ({ user, query }) => {
    const request = pageRequest(query);
    const unread = query.get('unread');
    if (unread !== null && !['true', 'false', '1', '0', ''].includes(unread)) {
      throw invalidField('unread', 'The unread field must be true or false.');
    }
    const unreadOnly = unread === 'true' || unread === '1';
    const mine = [...store.notifications.values()]
      .filter((note) => note.user_id === user.id && (!unreadOnly || note.read_at === null))
      .sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
    return ok(paginate(mine, request, notificationRecord));
  });

  const ownNotification = (userId: number, notificationId: string | undefined) => {
    const note = store.notifications.get(decodeURIComponent(notificationId ?? ''));
    if (!note || note.user_id !== userId) throw notFound('Notification');
    return note;
  };

  router.on('PATCH', 'api/notifications/:id', ({ user, params, body }) => {
    const note = ownNotification(user.id, params['id']);
    const { status } = parseOr422(
      z.object({ status: z.union([z.literal(1), z.literal(2)], { error: 'The status must be 1 (read) or 2 (unread).' }) }),
      objectBody(body),
    );
    note.read_at = status === 1 ? (note.read_at ?? isoNow(ctx)) : null;
    return ok(notificationRecord(note));
  });

  router.on('DELETE', 'api/notifications/:id', ({ user, params }) => {
    const note = ownNotification(user.id, params['id']);
    store.notifications.delete(note.notification_id);
    return ok(null, 'Notification deleted.');
  });

  router.on('GET', 'api/faqs', () => ok(store.faqs.map((faq) => ({ ...faq }))));

  router.on('GET', 'api/perks', () => ok({ perks: [...store.perks.perks], limits: [...store.perks.limits] }));

  router.on('POST', 'api/generate-presigned-url', ({ user, body }) => {
    const { file_name } = parseOr422(
      z.object({
        file_name: z
          .string({ error: 'The file name field is required.' })
          .regex(FILE_NAME, { error: 'The file name may hold only letters, digits, ".", "_" and "-", up to 200 characters.' }),
      }),
      objectBody(body),
    );
    const filePath = `uploads/${user.id}/${file_name}`;
    const { expires, signature } = ctx.storage.presign(filePath, user.id, ctx.now());
    return ok({
      file_path: filePath,
      presigned_url: `${ctx.root}upload/${filePath}?expires=${expires}&signature=${signature}`,
      headers: {},
    });
  });

  router.on('POST', 'api/moderation/reports', ({ user, body }) => {
    const report = parseOr422(
      z.object({
        content_type: z.enum(REPORT_CONTENT_TYPES, { error: `The content type must be one of ${REPORT_CONTENT_TYPES.join(', ')}.` }),
        content_id: id('content id'),
        reason: z.enum(REPORT_REASONS, { error: `The reason must be one of ${REPORT_REASONS.join(', ')}.` }),
        description: optionalText('description', 1000),
      }),
      objectBody(body),
    );
    const exists =
      report.content_type === 'post'
        ? store.posts.has(report.content_id)
        : report.content_type === 'user'
          ? store.users.has(report.content_id)
          : report.content_type === 'post_comment'
            ? store.comments.has(report.content_id)
            : store.messages.has(report.content_id);
    if (!exists) throw invalidField('content_id', 'The reported content does not exist.');
    store.reports.push({
      id: store.nextId('report'),
      user_id: user.id,
      content_type: report.content_type,
      content_id: report.content_id,
      reason: report.reason,
      description: report.description?.trim() || null,
      created_at: isoNow(ctx),
    });
    return ok(null, "Thanks — we'll review this report.");
  });

  router.on('POST', 'api/moderation/hidden-posts', ({ user, body }) => {
    const { post_id } = parseOr422(z.object({ post_id: id('post id') }), objectBody(body));
    if (!store.posts.has(post_id)) throw invalidField('post_id', 'The post does not exist.');
    store.hiddenPosts.add(`${user.id}:${post_id}`);
    return ok(null, 'Post hidden.');
  });

  router.on('DELETE', 'api/moderation/hidden-posts/:postId', ({ user, params }) => {
    const postId = idParam(params, 'postId', 'Post');
    if (!store.isHidden(user.id, postId)) throw notFound('Hidden post');
    store.hiddenPosts.delete(`${user.id}:${postId}`);
    return ok(null, 'Post shown again.');
  });

  router.on('POST', 'api/moderation/blocks', ({ user, body }) => {
    const request = parseOr422(z.object({ user_id: id('user id'), reason: optionalText('reason', 1000) }), objectBody(body));
    if (request.user_id === user.id) throw invalidField('user_id', 'You cannot block yourself.');
    if (!store.users.has(request.user_id)) throw invalidField('user_id', 'The member does not exist.');
    let block = [...store.blocks.values()].find((row) => row.user_id === user.id && row.blocked_user_id === request.user_id);
    if (!block) {
      block = {
        id: store.nextId('block'),
        user_id: user.id,
        blocked_user_id: request.user_id,
        reason: request.reason?.trim() || null,
        created_at: isoNow(ctx),
      };
      store.blocks.set(block.id, block);
    }
    return ok(blockRecord(ctx, block), 'Member blocked.');
  });

  router.on('DELETE', 'api/moderation/blocks/:userId', ({ user, params }) => {
    const blockedId = idParam(params, 'userId', 'Blocked member');
    const block = [...store.blocks.values()].find((row) => row.user_id === user.id && row.blocked_user_id === blockedId);
    if (!block) throw notFound('Blocked member');
    store.blocks.delete(block.id);
    return ok(null, 'Member unblocked.');
  });

  router.on('GET', 'api/moderation/blocks', ({ user, query }) => {
    const request = pageRequest(query, 30);
    const mine = [...store.blocks.values()]
      .filter((block) => block.user_id === user.id)
      .sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : b.id - a.id));
    return rawJson({ success: true, ...paginate(mine, request, (block) => blockRecord(ctx, block)) });
  });
}
