// The service's answers read through the web UI's own record schemas, so the
// stand-in cannot drift from what the client expects. Skipped until the web
// UI has its schemas.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SEED, startTestService, type TestClient } from './helpers';

const SCHEMAS = fileURLToPath(new URL('../../web/src/foundation/schemas/index.ts', import.meta.url));
const available = existsSync(SCHEMAS) && existsSync(fileURLToPath(new URL('../../web/node_modules/zod', import.meta.url)));

interface Schema {
  safeParse(value: unknown): { success: boolean; error?: { issues: unknown[] } };
}

describe.skipIf(!available)('answers pass the web UI’s record schemas', () => {
  let c: TestClient;
  let token: string;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  let s: Record<string, any>;

  beforeAll(async () => {
    s = await import(/* @vite-ignore */ SCHEMAS);
    c = await startTestService();
    token = await c.signIn();
  });
  afterAll(async () => c?.service.close());

  const passes = (schema: Schema, value: unknown) => {
    const result = schema.safeParse(value);
    expect(result.error?.issues ?? []).toEqual([]);
  };
  const data = async (method: string, path: string, body?: unknown) => {
    const answer = await c.call(method, path, { token, body });
    expect(answer.status).toBeLessThan(300);
    return answer.body;
  };

  it('account, help, perks, uploads and blocks', async () => {
    passes(s.meSchema, (await data('GET', 'api/users')).data);
    passes(s.meSchema, (await data('PATCH', 'api/users', { bio: 'Hello' })).data);
    for (const unread of ['true', 'false']) passes(s.paginatedSchema(s.notificationSchema), (await data('GET', `api/notifications?unread=${unread}`)).data);
    passes(s.faqSchema.array(), (await data('GET', 'api/faqs')).data);
    passes(s.perksSchema, (await data('GET', 'api/perks')).data);
    passes(s.presignedUploadSchema, (await data('POST', 'api/generate-presigned-url', { file_name: 'x.png' })).data);
    passes(s.paginatedSchema(s.blockSchema), await data('GET', 'api/moderation/blocks?page=1&per_page=30'));
    await c.call('POST', 'api/auth/send-magic-link', { body: { email: DEFAULT_SEED.otherEmail } });
    const mail = await c.call('GET', `_dev/mailbox?email=${DEFAULT_SEED.otherEmail}`);
    const auth = await c.call('POST', 'api/auth/swap-code-for-token', { body: { email: DEFAULT_SEED.otherEmail, code: mail.body.data.code } });
    passes(s.authResultSchema, auth.body.data);
  });

  it('chat', async () => {
    passes(s.paginatedSchema(s.chatGroupSchema), (await data('GET', 'api/chat-groups?page=1&per_page=15&version=2')).data);
    for (const id of [1, 2, 5, 6, 7, 8]) {
      passes(s.chatGroupSchema, (await data('GET', `api/chat-groups/${id}?messages=0&version=2`)).data);
      const page = await data('GET', `api/chat-groups/${id}/messages?limit=50&version=2`);
      passes(s.messagesPageSchema, page);
      // Lenient lists drop what fails; none of ours may be dropped.
      expect(s.messagesPageSchema.parse(page).data).toHaveLength(page.data.length);
      for (const message of page.data) passes(s.messageSchema, message);
    }
    const sent = (await data('POST', 'api/chat-groups/1/messages', { content: 'contract' })).data;
    passes(s.messageSchema, sent);
    passes(s.reactionsResultSchema, (await data('PUT', `api/chat-groups/1/messages/${sent.id}/reaction`, { emoji: '👍' })).data);
    passes(s.messageSchema, (await data('PATCH', `api/chat-groups/1/messages/${sent.id}`, { content: 'edited' })).data);
    passes(s.paginatedSchema(s.mentionableSchema), (await data('GET', 'api/chat-groups/7/mentionable-users?page=1&per_page=15')).data);
  });

  it('community', async () => {
    for (const page of [1, 2, 3]) {
      const feed = (await data('GET', `api/feed?page=${page}&per_page=15`)).data;
      passes(s.paginatedSchema(s.feedItemSchema), feed);
      for (const item of feed.data.filter((entry: { type: string }) => entry.type === 'POST')) passes(s.postSchema, item);
    }
    passes(s.feedItemSchema.array(), (await data('GET', 'api/trending')).data);
    passes(s.postSchema, (await data('GET', 'api/posts/1')).data);
    passes(s.postSchema, (await data('POST', 'api/posts/2/likes')).data);
    passes(s.paginatedSchema(s.postSchema), (await data('GET', 'api/saved-posts?page=1&per_page=15')).data);
    for (const page of [1, 2, 3]) passes(s.paginatedSchema(s.commentSchema), (await data('GET', `api/posts/1/comments?page=${page}&per_page=15&threaded=1`)).data);
    const comment = (await data('POST', 'api/comments', { post_id: 2, content: 'contract' })).data;
    passes(s.commentSchema, (await data('PATCH', `api/comments/${comment.id}`, { content: 'edited' })).data);
    passes(s.categorySchema.array(), (await data('GET', 'api/categories')).data);
    passes(s.paginatedSchema(s.mentionableSchema), (await data('GET', 'api/mentionable-users?page=1&per_page=15')).data);
    for (const page of [1, 2]) passes(s.paginatedSchema(s.experienceSchema), (await data('GET', `api/experiences?page=${page}&per_page=12`)).data);
    for (const page of [1, 2, 3]) passes(s.paginatedSchema(s.partnerSchema), (await data('GET', `api/partners?page=${page}&per_page=15`)).data);
  });
});
