// Every operation under api/: its happy path, and its 401, 404 and 422 answers.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SEED, startTestService, type Answer, type TestClient } from './helpers';

const S = DEFAULT_SEED;
let c: TestClient;
let token: string;
let photoPath: string;
let receipts: number[] = [];

async function upload(client: TestClient, bearer: string, name: string, bytes: Buffer, type = 'image/png'): Promise<string> {
  const presigned = await client.call('POST', 'api/generate-presigned-url', { token: bearer, body: { file_name: name } });
  const put = await fetch(presigned.body.data.presigned_url, { method: 'PUT', body: bytes, headers: { 'Content-Type': type } });
  expect(put.status).toBe(200);
  return presigned.body.data.file_path;
}

beforeAll(async () => {
  c = await startTestService();
  token = await c.signIn();
  photoPath = await upload(c, token, 'photo-1.png', Buffer.from('not really a png'));
});
afterAll(async () => c.service.close());

const ALL_AUTHENTICATED: Array<[string, string]> = [
  ['GET', 'api/users'],
  ['PATCH', 'api/users'],
  ['DELETE', 'api/user'],
  ['GET', 'api/notifications'],
  ['PATCH', 'api/notifications/x'],
  ['DELETE', 'api/notifications/x'],
  ['GET', 'api/faqs'],
  ['GET', 'api/perks'],
  ['POST', 'api/generate-presigned-url'],
  ['POST', 'api/moderation/reports'],
  ['POST', 'api/moderation/hidden-posts'],
  ['DELETE', 'api/moderation/hidden-posts/12'],
  ['POST', 'api/moderation/blocks'],
  ['DELETE', 'api/moderation/blocks/7'],
  ['GET', 'api/moderation/blocks'],
  ['GET', 'api/chat-groups'],
  ['GET', 'api/chat-groups/7'],
  ['GET', 'api/chat-groups/7/messages'],
  ['POST', 'api/chat-groups/7/messages'],
  ['PATCH', 'api/chat-groups/7/messages/1'],
  ['DELETE', 'api/chat-groups/7/messages/1'],
  ['PUT', 'api/chat-groups/7/messages/1/reaction'],
  ['DELETE', 'api/chat-groups/7/messages/1/reaction'],
  ['POST', 'api/chat-groups/7/typing'],
  ['POST', 'api/chat-groups/7/messages/read'],
  ['POST', 'api/chat-groups/7/read'],
  ['PATCH', 'api/chat-groups/7/notification-level'],
  ['GET', 'api/chat-groups/7/mentionable-users'],
  ['GET', 'api/mentionable-users'],
  ['GET', 'api/feed'],
  ['GET', 'api/trending'],
  ['GET', 'api/posts/2'],
  ['POST', 'api/posts'],
  ['PATCH', 'api/posts/4'],
  ['DELETE', 'api/posts/4'],
  ['POST', 'api/posts/2/likes'],
  ['DELETE', 'api/posts/2/likes'],
  ['POST', 'api/posts/2/save'],
  ['DELETE', 'api/posts/2/save'],
  ['GET', 'api/saved-posts'],
  ['GET', 'api/posts/1/comments'],
  ['POST', 'api/comments'],
  ['PATCH', 'api/comments/1'],
  ['DELETE', 'api/comments/1'],
  ['GET', 'api/categories'],
  ['GET', 'api/experiences'],
  ['GET', 'api/partners'],
];

describe('401 without a valid bearer token', () => {
  it.each(ALL_AUTHENTICATED)('%s %s', async (method, path) => {
    for (const bearer of [null, 'not-a-token']) {
      const answer = await c.call(method, path, { token: bearer, body: method === 'GET' || method === 'DELETE' ? undefined : {} });
      expect(answer.status).toBe(401);
      expect(answer.body).toEqual({ success: false, message: 'Unauthenticated.' });
    }
  });

  it('changes nothing when refused', async () => {
    await c.call('DELETE', 'api/posts/4', { token: 'forged' });
    await c.call('PATCH', 'api/users', { headers: { Authorization: 'Basic bWVtYmVyOng=' }, body: { name: 'Changed' } });
    expect((await c.call('GET', 'api/posts/4', { token })).status).toBe(200);
    expect((await c.call('GET', 'api/users', { token })).body.data.user.name).toBe('Ada Member');
  });
});

interface Row {
  name: string;
  method: string;
  path: string | (() => Promise<string>);
  body?: unknown | (() => Promise<unknown>);
  query?: Record<string, string | number>;
  status?: number;
  check?: (answer: Answer) => void | Promise<void>;
}

const isPaginated = (body: { data: unknown }) =>
  expect(body.data).toMatchObject({ data: expect.any(Array), current_page: expect.any(Number), last_page: expect.any(Number) });

const HAPPY: Row[] = [
  { name: 'own record', method: 'GET', path: 'api/users', check: ({ body }) => expect(body.data).toMatchObject({ user: { id: 1, email: S.memberEmail, profile_complete: true }, unread_count: 12 }) },
  {
    name: 'profile update',
    method: 'PATCH',
    path: 'api/users',
    body: { job_title: '  Chief Founder ', bio: '', notify_email_updates: 0 },
    check: ({ body }) => expect(body.data.user).toMatchObject({ job_title: 'Chief Founder', bio: null, notify_email_updates: false }),
  },
  {
    name: 'profile photo from an upload',
    method: 'PATCH',
    path: 'api/users',
    body: async () => ({ profile_image: photoPath }),
    check: (answer) => {
      expect(answer.body.data.user.profile_image).toBe(photoPath);
      expect(answer.body.data.user.profile_image_url).toBe(`${c.root}storage/${photoPath}`);
    },
  },
  { name: 'notifications', method: 'GET', path: 'api/notifications', query: { page: 1, per_page: 15 }, check: ({ body }) => expect(body.data).toMatchObject({ current_page: 1, last_page: 3, per_page: 15, total: 36 }) },
  { name: 'unread notifications', method: 'GET', path: 'api/notifications', query: { unread: 'true', per_page: 15 }, check: ({ body }) => expect(body.data.data.every((n: { read_at: unknown }) => n.read_at === null)).toBe(true) },
  {
    name: 'mark a notification read and unread',
    method: 'GET',
    path: 'api/notifications',
    query: { unread: 'true' },
    check: async ({ body }) => {
      const id = encodeURIComponent(body.data.data[0].notification_id);
      const read = await c.call('PATCH', `api/notifications/${id}`, { token, body: { status: 1 } });
      expect(read.body.data.read_at).toEqual(expect.any(String));
      expect((await c.call('GET', 'api/users', { token })).body.data.unread_count).toBe(11);
      const unread = await c.call('PATCH', `api/notifications/${id}`, { token, body: { status: 2 } });
      expect(unread.body.data.read_at).toBeNull();
    },
  },
  {
    name: 'delete a notification',
    method: 'GET',
    path: 'api/notifications',
    check: async ({ body }) => {
      const id = body.data.data[5].notification_id;
      expect((await c.call('DELETE', `api/notifications/${encodeURIComponent(id)}`, { token })).status).toBe(200);
      expect((await c.call('GET', 'api/notifications', { token })).body.data.total).toBe(35);
    },
  },
  { name: 'faqs', method: 'GET', path: 'api/faqs', check: ({ body }) => expect(body.data.map((f: { id: number }) => f.id)).toEqual([3, 1, 2, 5, 4]) },
  { name: 'perks', method: 'GET', path: 'api/perks', check: ({ body }) => expect(body.data).toMatchObject({ perks: expect.any(Array), limits: expect.any(Array) }) },
  {
    name: 'presigned upload',
    method: 'POST',
    path: 'api/generate-presigned-url',
    body: { file_name: 'a1b2.jpg' },
    check: ({ body }) => expect(body.data).toEqual({ file_path: 'uploads/1/a1b2.jpg', presigned_url: expect.stringMatching(/^http:\/\/127\.0\.0\.1:\d+\/upload\/uploads\/1\/a1b2\.jpg\?/), headers: {} }),
  },
  { name: 'report', method: 'POST', path: 'api/moderation/reports', body: { content_type: 'post', content_id: 3, reason: 'spam', description: ' looks like an ad ' }, check: () => expect(c.service.ctx.store.reports.at(-1)).toMatchObject({ content_id: 3, description: 'looks like an ad' }) },
  {
    name: 'hide and unhide a post',
    method: 'POST',
    path: 'api/moderation/hidden-posts',
    body: { post_id: 3 },
    check: async () => {
      expect((await c.call('GET', 'api/posts/3', { token })).body.data.is_hidden).toBe(true);
      expect((await c.call('DELETE', 'api/moderation/hidden-posts/3', { token })).status).toBe(200);
      expect((await c.call('GET', 'api/posts/3', { token })).body.data.is_hidden).toBe(false);
    },
  },
  {
    name: 'block and unblock a member',
    method: 'POST',
    path: 'api/moderation/blocks',
    body: { user_id: 8 },
    check: async ({ body }) => {
      expect(body.data).toMatchObject({ blocked_user_id: 8, blocked: { id: 8, name: 'Hal Moss' } });
      const list = await c.call('GET', 'api/moderation/blocks', { token, query: { page: 1, per_page: 30 } });
      expect(list.body).toMatchObject({ current_page: 1, last_page: 1, total: 2 });
      expect(list.body.data.map((b: { blocked_user_id: number }) => b.blocked_user_id).sort()).toEqual([7, 8]);
      expect((await c.call('DELETE', 'api/moderation/blocks/8', { token })).status).toBe(200);
    },
  },
  { name: 'groups', method: 'GET', path: 'api/chat-groups', query: { page: 1, per_page: 15, version: 2 }, check: ({ body }) => expect(body.data.data.map((g: { id: number }) => g.id)).toEqual([6, 1, 2, 3, 5, 7, 8]) },
  { name: 'group search', method: 'GET', path: 'api/chat-groups', query: { search: 'LOUNGE' }, check: ({ body }) => expect(body.data.data.map((g: { id: number }) => g.id)).toEqual([7]) },
  { name: 'one group', method: 'GET', path: 'api/chat-groups/7', query: { messages: 0, version: 2 }, check: ({ body }) => expect(body.data).toMatchObject({ id: 7, unread_count: 37, notification_level: 'all', latest_message: { chat_group_id: 7 } }) },
  { name: 'newest messages', method: 'GET', path: 'api/chat-groups/7/messages', query: { limit: 50, version: 2 }, check: ({ body }) => expect(body.meta).toMatchObject({ count: 50, has_more_before: true, has_more_after: false }) },
  { name: 'send', method: 'POST', path: 'api/chat-groups/1/messages', body: { type: 'text', content: 'Hi there' }, status: 201, check: ({ body }) => expect(body.data).toMatchObject({ chat_group_id: 1, user_id: 1, type: 'text', content: 'Hi there', user: { id: 1 } }) },
  {
    name: 'edit and delete own message',
    method: 'POST',
    path: 'api/chat-groups/1/messages',
    body: { content: 'typo' },
    status: 201,
    check: async ({ body }) => {
      const id = body.data.id;
      const edited = await c.call('PATCH', `api/chat-groups/1/messages/${id}`, { token, body: { content: 'fixed' } });
      expect(edited.body.data).toMatchObject({ content: 'fixed', edited_at: expect.any(String) });
      expect((await c.call('DELETE', `api/chat-groups/1/messages/${id}`, { token })).status).toBe(200);
      const page = await c.call('GET', 'api/chat-groups/1/messages', { token, query: { around_id: id } });
      expect(page.body.data.find((m: { id: number }) => m.id === id)).toMatchObject({ is_deleted: true, content: null, reactions: [] });
    },
  },
  {
    name: 'react and take it back',
    method: 'PUT',
    path: async () => `api/chat-groups/1/messages/${lastMessageId(1)}/reaction`,
    body: { emoji: '🎉' },
    check: async ({ body }) => {
      expect(body.data.reactions).toContainEqual({ emoji: '🎉', count: 1, user_ids: [1] });
      const removed = await c.call('DELETE', `api/chat-groups/1/messages/${body.data.id}/reaction`, { token });
      expect(removed.body.data.reactions).toEqual([]);
    },
  },
  { name: 'typing', method: 'POST', path: 'api/chat-groups/7/typing' },
  {
    name: 'read receipts',
    method: 'POST',
    path: 'api/chat-groups/7/messages/read',
    body: async () => {
      const page = await c.call('GET', 'api/chat-groups/7/messages', { token, query: { limit: 5 } });
      receipts = page.body.data.filter((m: { is_read: boolean | null }) => m.is_read === false).map((m: { id: number }) => m.id);
      expect(receipts.length).toBeGreaterThan(0);
      return { message_ids: receipts };
    },
    check: async () => {
      const again = await c.call('GET', 'api/chat-groups/7/messages', { token, query: { limit: 5 } });
      const read = again.body.data.filter((m: { id: number }) => receipts.includes(m.id));
      expect(read.every((m: { is_read: boolean; read_at: string }) => m.is_read && m.read_at)).toBe(true);
    },
  },
  { name: 'group read', method: 'POST', path: 'api/chat-groups/8/read', check: async () => expect((await c.call('GET', 'api/chat-groups/8', { token })).body.data.unread_count).toBe(0) },
  { name: 'notification level', method: 'PATCH', path: 'api/chat-groups/7/notification-level', body: { level: 'mentions' }, check: async () => expect((await c.call('GET', 'api/chat-groups/7', { token })).body.data.notification_level).toBe('mentions') },
  { name: 'group mentionables', method: 'GET', path: 'api/chat-groups/7/mentionable-users', query: { q: 'be', page: 1, per_page: 15 }, check: ({ body }) => expect(body.data.data).toEqual([{ id: 2, name: 'Bea Okafor', profile_image_url: expect.any(String), has_emberline: false }]) },
  { name: 'all mentionables', method: 'GET', path: 'api/mentionable-users', query: { q: 'hal' }, check: ({ body }) => expect(body.data.data.map((m: { id: number }) => m.id)).toEqual([8]) },
  { name: 'feed', method: 'GET', path: 'api/feed', query: { page: 1, per_page: 15, refresh: 1 }, check: ({ body }) => isPaginated(body) },
  { name: 'trending', method: 'GET', path: 'api/trending', check: ({ body }) => expect(body.data.every((p: { type: string }) => p.type === 'POST')).toBe(true) },
  { name: 'one post', method: 'GET', path: 'api/posts/1', check: ({ body }) => expect(body.data.images.map((i: { order: number }) => i.order)).toEqual([0, 1, 2, 3]) },
  {
    name: 'new post with a photo, edited, deleted',
    method: 'POST',
    path: 'api/posts',
    body: async () => ({ content: ' New here ', post_category_id: 1, images: [photoPath] }),
    status: 201,
    check: async (made) => {
      expect(made.body.data).toMatchObject({ content: 'New here', category: { id: 1, name: 'Introductions' }, images: [{ order: 0, image_path_url: `${c.root}storage/${photoPath}` }] });
      const id = made.body.data.id;
      const edited = await c.call('PATCH', `api/posts/${id}`, { token, body: { content: 'Edited', removed_images: [made.body.data.images[0].id], post_category_id: null } });
      expect(edited.body.data).toMatchObject({ content: 'Edited', images: [], category: null, is_edited: true });
      expect((await c.call('DELETE', `api/posts/${id}`, { token })).status).toBe(200);
      expect((await c.call('GET', `api/posts/${id}`, { token })).status).toBe(404);
    },
  },
  {
    name: 'like and unlike',
    method: 'POST',
    path: 'api/posts/20/likes',
    check: async ({ body }) => {
      expect(body.data.liked_by_user).toBe(true);
      const again = await c.call('POST', 'api/posts/20/likes', { token });
      expect(again.body.data.likes_count).toBe(body.data.likes_count);
      const unliked = await c.call('DELETE', 'api/posts/20/likes', { token });
      expect(unliked.body.data).toMatchObject({ liked_by_user: false, likes_count: body.data.likes_count - 1 });
    },
  },
  {
    name: 'save, list and unsave',
    method: 'POST',
    path: 'api/posts/20/save',
    check: async () => {
      const saved = await c.call('GET', 'api/saved-posts', { token, query: { page: 1, per_page: 15 } });
      expect(saved.body.data.data[0]).toMatchObject({ id: 20, is_saved: true, saved_at: expect.any(String) });
      expect((await c.call('DELETE', 'api/posts/20/save', { token })).status).toBe(200);
      expect((await c.call('GET', 'api/saved-posts', { token })).body.data.data.map((p: { id: number }) => p.id)).toEqual([2, 9, 15]);
    },
  },
  { name: 'threaded comments', method: 'GET', path: 'api/posts/1/comments', query: { page: 1, per_page: 15, threaded: 1 }, check: ({ body }) => expect(body.data).toMatchObject({ last_page: 3, total: 40 }) },
  {
    name: 'comment, reply, edit, delete',
    method: 'POST',
    path: 'api/comments',
    body: { post_id: 2, content: 'Nice one' },
    status: 201,
    check: async ({ body }) => {
      const reply = await c.call('POST', 'api/comments', { token, body: { post_id: 2, content: 'And a reply', parent_id: body.data.id } });
      expect(reply.body.data).toMatchObject({ parent_id: body.data.id, children: [] });
      const edited = await c.call('PATCH', `api/comments/${body.data.id}`, { token, body: { content: 'Nicer one' } });
      expect(edited.body.data).toMatchObject({ content: 'Nicer one', is_edited: true, children: [{ id: reply.body.data.id }] });
      expect((await c.call('DELETE', `api/comments/${body.data.id}`, { token })).status).toBe(200);
      expect(c.service.ctx.store.comments.has(reply.body.data.id)).toBe(false);
    },
  },
  { name: 'categories', method: 'GET', path: 'api/categories', check: ({ body }) => expect(body.data).toHaveLength(6) },
  { name: 'experiences', method: 'GET', path: 'api/experiences', query: { page: 1, per_page: 12 }, check: ({ body }) => expect(body.data).toMatchObject({ last_page: 2, per_page: 12, total: 14 }) },
  { name: 'partners', method: 'GET', path: 'api/partners', query: { page: 3, per_page: 15 }, check: ({ body }) => expect(body.data).toMatchObject({ current_page: 3, last_page: 3, total: 40 }) },
  { name: 'partner search', method: 'GET', path: 'api/partners', query: { search: 'coffee' }, check: ({ body }) => expect(body.data.data.map((p: { company_name: string }) => p.company_name)).toEqual(['Bramble Coffee']) },
];

function lastMessageId(groupId: number): number {
  const messages = c.service.ctx.store.groups.get(groupId)!.messages.filter((m) => !m.is_deleted);
  return messages[messages.length - 1]!.id;
}

describe('happy paths', () => {
  it.each(HAPPY.map((row) => [row.name, row] as const))('%s', async (_name, row) => {
    const path = typeof row.path === 'function' ? await row.path() : row.path;
    const body = typeof row.body === 'function' ? await (row.body as () => Promise<unknown>)() : row.body;
    const answer = await c.call(row.method, path, { token, body, query: row.query });
    expect(answer.status).toBe(row.status ?? 200);
    if (answer.status < 300) {
      expect(answer.body.success).toBe(true);
      expect(answer.body).toHaveProperty('data');
    }
    await row.check?.(answer);
  });

  it('deleting the account signs the member out and removes their posts', async () => {
    const other = await c.signIn(S.otherEmail);
    const made = await c.call('POST', 'api/posts', { token: other, body: { content: 'Bye' } });
    expect((await c.call('DELETE', 'api/user', { token: other })).status).toBe(200);
    expect((await c.call('GET', 'api/users', { token: other })).status).toBe(401);
    expect((await c.call('GET', `api/posts/${made.body.data.id}`, { token })).status).toBe(404);
    const latest = c.service.ctx.store.groups.get(7)!.messages.filter((m) => m.user_id === S.otherId);
    expect(latest.every((m) => m.is_deleted)).toBe(true);
  });
});

const NOT_FOUND: Array<[string, string, unknown?]> = [
  ['PATCH', 'api/notifications/no-such-id', { status: 1 }],
  ['DELETE', 'api/notifications/no-such-id'],
  ['DELETE', 'api/moderation/hidden-posts/2'],
  ['DELETE', 'api/moderation/blocks/3'],
  ['GET', 'api/chat-groups/999'],
  ['GET', 'api/chat-groups/abc'],
  ['GET', `api/chat-groups/${S.foreignGroupId}`],
  ['GET', `api/chat-groups/${S.foreignGroupId}/messages`],
  ['GET', 'api/chat-groups/999/messages'],
  ['POST', 'api/chat-groups/999/messages', { content: 'x' }],
  ['PATCH', 'api/chat-groups/7/messages/99999999', { content: 'x' }],
  ['PATCH', 'api/chat-groups/1/messages/4100', { content: 'x' }],
  ['DELETE', 'api/chat-groups/7/messages/99999999'],
  ['PUT', 'api/chat-groups/7/messages/99999999/reaction', { emoji: '👍' }],
  ['DELETE', 'api/chat-groups/7/messages/99999999/reaction'],
  ['POST', `api/chat-groups/${S.foreignGroupId}/typing`],
  ['POST', 'api/chat-groups/999/messages/read', { message_ids: [1] }],
  ['POST', 'api/chat-groups/999/read'],
  ['PATCH', 'api/chat-groups/999/notification-level', { level: 'all' }],
  ['GET', 'api/chat-groups/999/mentionable-users'],
  ['GET', 'api/posts/999'],
  ['PATCH', 'api/posts/999', { content: 'x' }],
  ['DELETE', 'api/posts/999'],
  ['POST', 'api/posts/999/likes'],
  ['DELETE', 'api/posts/999/likes'],
  ['POST', 'api/posts/999/save'],
  ['DELETE', 'api/posts/999/save'],
  ['GET', 'api/posts/999/comments'],
  ['PATCH', 'api/comments/99999', { content: 'x' }],
  ['DELETE', 'api/comments/99999'],
  ['GET', 'api/no-such-call'],
];

describe('404 for what does not exist or is not the member’s', () => {
  it.each(NOT_FOUND)('%s %s', async (method, path, body) => {
    const answer = await c.call(method, path, { token, body });
    expect(answer.status).toBe(404);
    expect(answer.body).toEqual({ success: false, message: expect.stringMatching(/not found\.$/) });
  });
});

const INVALID: Array<[string, string, unknown, string]> = [
  ['PATCH', 'api/users', { name: '   ' }, 'name'],
  ['PATCH', 'api/users', { notify_push_enabled: 'yes' }, 'notify_push_enabled'],
  ['PATCH', 'api/users', { profile_image: 'uploads/2/theirs.png' }, 'profile_image'],
  ['GET', 'api/notifications?page=0', undefined, 'page'],
  ['GET', 'api/notifications?per_page=500', undefined, 'per_page'],
  ['GET', 'api/notifications?unread=maybe', undefined, 'unread'],
  ['POST', 'api/generate-presigned-url', { file_name: '../../etc/passwd' }, 'file_name'],
  ['POST', 'api/generate-presigned-url', {}, 'file_name'],
  ['POST', 'api/moderation/reports', { content_type: 'post', content_id: 3, reason: 'boring' }, 'reason'],
  ['POST', 'api/moderation/reports', { content_type: 'planet', content_id: 3, reason: 'spam' }, 'content_type'],
  ['POST', 'api/moderation/reports', { content_type: 'post', content_id: 999, reason: 'spam' }, 'content_id'],
  ['POST', 'api/moderation/reports', { content_type: 'post', content_id: 3, reason: 'other', description: 'x'.repeat(1001) }, 'description'],
  ['POST', 'api/moderation/hidden-posts', { post_id: 999 }, 'post_id'],
  ['POST', 'api/moderation/blocks', { user_id: 1 }, 'user_id'],
  ['POST', 'api/moderation/blocks', { user_id: 999 }, 'user_id'],
  ['GET', 'api/moderation/blocks?per_page=x', undefined, 'per_page'],
  ['GET', 'api/chat-groups/7/messages?limit=0', undefined, 'limit'],
  ['GET', 'api/chat-groups/7/messages?before_id=10&after_id=20', undefined, 'after_id'],
  ['GET', 'api/chat-groups/7/messages?around_id=abc', undefined, 'around_id'],
  ['POST', 'api/chat-groups/7/messages', { content: '   ' }, 'content'],
  ['POST', 'api/chat-groups/7/messages', { type: 'sticker', content: 'x' }, 'type'],
  ['POST', 'api/chat-groups/7/messages', { type: 'image', media: { url: 'uploads/2/theirs.png' } }, 'media.url'],
  ['POST', 'api/chat-groups/7/messages', { type: 'audio' }, 'media'],
  ['POST', 'api/chat-groups/7/messages', { content: 'x', reply_to_id: 1 }, 'reply_to_id'],
  ['POST', 'api/chat-groups/7/messages', { content: 'x'.repeat(5001) }, 'content'],
  ['PUT', 'api/chat-groups/7/messages/4100/reaction', { emoji: '' }, 'emoji'],
  ['POST', 'api/chat-groups/7/messages/read', { message_ids: [] }, 'message_ids'],
  ['POST', 'api/chat-groups/7/messages/read', { message_ids: [1] }, 'message_ids.0'],
  ['PATCH', 'api/chat-groups/7/notification-level', { level: 'loud' }, 'level'],
  ['GET', 'api/feed?category_id=abc', undefined, 'category_id'],
  ['POST', 'api/posts', { content: '  ' }, 'content'],
  ['POST', 'api/posts', { content: 'x', post_category_id: 99 }, 'post_category_id'],
  ['POST', 'api/posts', { content: 'x', images: Array.from({ length: 11 }, () => 'a.png') }, 'images'],
  ['POST', 'api/posts', { content: 'x', images: ['uploads/2/theirs.png'] }, 'images.0'],
  ['PATCH', 'api/posts/4', { removed_images: [12345] }, 'removed_images.0'],
  ['POST', 'api/comments', { post_id: 2 }, 'content'],
  ['POST', 'api/comments', { post_id: 999, content: 'x' }, 'post_id'],
  ['POST', 'api/comments', { post_id: 2, content: 'x', parent_id: 1 }, 'parent_id'],
  ['POST', 'api/auth/send-magic-link', { email: 'not-an-address' }, 'email'],
  ['POST', 'api/auth/swap-code-for-token', { email: S.memberEmail }, 'code'],
];

describe('422 with field errors', () => {
  it.each(INVALID)('%s %s %j → %s', async (method, path, body, field) => {
    const answer = await c.call(method, path, { token, body });
    expect(answer.status).toBe(422);
    expect(answer.body.success).toBe(false);
    expect(answer.body.errors[field]).toEqual([expect.any(String)]);
    // The envelope's message is the first field error, which the client shows.
    expect(answer.body.message).toBe(Object.values(answer.body.errors as Record<string, string[]>)[0]![0]);
  });
});

describe('each member sees and changes only what is theirs', () => {
  it.each([
    ['PATCH', 'api/chat-groups/1/messages/%OTHER%', { content: 'mine now' }],
    ['DELETE', 'api/chat-groups/1/messages/%OTHER%', undefined],
    ['PATCH', 'api/posts/2', { content: 'mine now' }],
    ['DELETE', 'api/posts/2', undefined],
    ['PATCH', 'api/comments/%COMMENT%', { content: 'mine now' }],
    ['DELETE', 'api/comments/%COMMENT%', undefined],
    ['POST', `api/chat-groups/${S.lockedGroupId}/messages`, { content: 'hello' }],
  ])('%s %s is refused with 403', async (method, template, body) => {
    const otherMessage = c.service.ctx.store.groups.get(1)!.messages.find((m) => m.user_id !== 1 && !m.is_deleted)!;
    const otherComment = [...c.service.ctx.store.comments.values()].find((m) => m.user_id !== 1)!;
    const path = template.replace('%OTHER%', String(otherMessage.id)).replace('%COMMENT%', String(otherComment.id));
    const answer = await c.call(method, path, { token, body });
    expect(answer.status).toBe(403);
    expect(answer.body.success).toBe(false);
  });

  it('keeps notifications, blocks, saves and read state apart', async () => {
    const other = await c.signIn('cal@brindlemoor.test');
    const mine = await c.call('GET', 'api/notifications', { token });
    const theirs = await c.call('GET', 'api/notifications', { token: other });
    expect(theirs.body.data.total).toBe(0);
    const id = encodeURIComponent(mine.body.data.data[0].notification_id);
    expect((await c.call('PATCH', `api/notifications/${id}`, { token: other, body: { status: 1 } })).status).toBe(404);
    expect((await c.call('GET', 'api/moderation/blocks', { token: other })).body.total).toBe(0);
    expect((await c.call('GET', 'api/saved-posts', { token: other })).body.data.total).toBe(0);
    expect((await c.call('GET', 'api/chat-groups/2', { token: other })).body.data.unread_count).not.toBe(
      (await c.call('GET', 'api/chat-groups/2', { token })).body.data.unread_count,
    );
  });
});

describe('pages in a browser', () => {
  it.each([
    ['http://127.0.0.1:1420', 'http://127.0.0.1:1420'],
    ['http://localhost:4173', 'http://localhost:4173'],
    ['https://attacker.example', null],
  ])('a request from %s may be read: %s', async (origin, allowed) => {
    const preflight = await fetch(new URL('api/users', c.root), {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'PATCH', 'Access-Control-Request-Headers': 'authorization,x-socket-id' },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-origin')).toBe(allowed);
    expect(preflight.headers.get('access-control-allow-headers')).toContain('X-Socket-ID');
    const answer = await c.call('GET', 'api/users', { token, headers: { Origin: origin } });
    expect(answer.headers.get('access-control-allow-origin')).toBe(allowed);
  });
});
