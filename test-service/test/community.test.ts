// What the feed shows each member, and the notifications that actions cause.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SEED, startTestService, type TestClient } from './helpers';

let c: TestClient;
let token: string;
beforeAll(async () => {
  c = await startTestService();
  token = await c.signIn();
});
afterAll(async () => c.service.close());

const feed = async (query: Record<string, string | number> = {}) =>
  (await c.call('GET', 'api/feed', { token, query: { per_page: 15, ...query } })).body.data;
const postIds = (page: { data: Array<{ type: string; id: number }> }) => page.data.filter((e) => e.type === 'POST').map((e) => e.id);

describe('feed', () => {
  it('leaves out hidden posts and blocked authors, and mixes another kind of entry into the first page', async () => {
    const pages = [await feed({ page: 1 }), await feed({ page: 2 }), await feed({ page: 3 })];
    const all = pages.flatMap(postIds);
    expect(all).toHaveLength(38);
    expect(all).not.toContain(12); // hidden by the member
    expect(all).not.toContain(6); // by the blocked member
    expect(pages[0].data.filter((e: { type: string }) => e.type !== 'POST')).toEqual([{ type: 'EVENT_PROMO', id: 2, title: 'Pricing masterclass' }]);
    expect(pages[1].data.every((e: { type: string }) => e.type === 'POST')).toBe(true);
    expect(new Set(all).size).toBe(all.length);
  });

  it.each([
    ['a topic', { category_id: 3 }, (post: any) => post.post_category_id === 3],
    ['text of the post', { search: '  FOUR-DAY week ' }, (post: any) => post.content.toLowerCase().includes('four-day week')],
    ['an author', { search: 'bea okafor' }, (post: any) => post.user.name === 'Bea Okafor'],
  ])('filters by %s', async (_name, query, test) => {
    const page = await feed(query);
    expect(page.data.length).toBeGreaterThan(0);
    expect(page.data.every((entry: any) => entry.type === 'POST' && test(entry))).toBe(true);
  });

  it('shows the member’s own like and save, not another member’s', async () => {
    const other = await c.signIn(DEFAULT_SEED.otherEmail);
    await c.call('POST', 'api/posts/30/likes', { token: other });
    await c.call('POST', 'api/posts/30/save', { token: other });
    const mine = (await c.call('GET', 'api/posts/30', { token })).body.data;
    const theirs = (await c.call('GET', 'api/posts/30', { token: other })).body.data;
    expect(theirs).toMatchObject({ liked_by_user: true, is_saved: true });
    expect(mine).toMatchObject({ is_saved: false, likes_count: theirs.likes_count });
  });
});

describe('posts in the older shape', () => {
  it('post 4 sends its photos as stored and its topic only as a record; others come sorted with the id', async () => {
    const own = (await c.call('GET', 'api/posts/4', { token })).body.data;
    expect(own.images.map((image: { order?: number }) => image.order)).toEqual([2, 1, undefined]);
    expect(own).not.toHaveProperty('post_category_id');
    expect(own.category).toEqual({ id: 4, name: 'Events' });
    const first = (await c.call('GET', 'api/posts/1', { token })).body.data;
    expect(first.images.map((image: { order: number }) => image.order)).toEqual([0, 1, 2, 3]);
    expect(first.post_category_id).toBe(first.category.id);
  });
});

describe('comments', () => {
  it('come threaded two levels deep, without the blocked member', async () => {
    const first = (await c.call('GET', `api/posts/${DEFAULT_SEED.busyPostId}/comments`, { token, query: { page: 1, per_page: 15, threaded: 1 } })).body.data;
    expect(first.data[0].children.map((child: { parent_id: number }) => child.parent_id)).toEqual([first.data[0].id, first.data[0].id]);
    expect(first.data[0].replies_count).toBe(2);
    const onFour = (await c.call('GET', 'api/posts/4/comments', { token, query: { threaded: 1 } })).body.data;
    expect(onFour.data.map((comment: { user_id: number }) => comment.user_id)).not.toContain(DEFAULT_SEED.blockedUserId);
  });
});

describe('notifications caused by actions', () => {
  it.each([
    ['a mention in chat', async (t: string) => c.call('POST', 'api/chat-groups/7/messages', { token: t, body: { content: 'Hi @[1:Ada Member]' } }), 2],
    ['a mention in a post', async (t: string) => c.call('POST', 'api/posts', { token: t, body: { content: 'Thanks @[1:Ada Member]' } }), 8],
    ['a comment on the member’s post', async (t: string) => c.call('POST', 'api/comments', { token: t, body: { post_id: 4, content: 'Nice' } }), 1],
    [
      'a reply to the member’s comment',
      async (t: string) => {
        const parent = [...c.service.ctx.store.comments.values()].find((comment) => comment.user_id === 1)!;
        return c.call('POST', 'api/comments', { token: t, body: { post_id: parent.post_id, content: 'Replying', parent_id: parent.id } });
      },
      10,
    ],
    ['a mention in a comment', async (t: string) => c.call('POST', 'api/comments', { token: t, body: { post_id: 2, content: 'See @[1:Ada Member]' } }), 9],
  ])('%s', async (_name, act, typeId) => {
    const other = await c.signIn('jo@brindlemoor.test');
    const before = (await c.call('GET', 'api/users', { token })).body.data.unread_count;
    expect((await act(other)).status).toBe(201);
    const after = await c.call('GET', 'api/users', { token });
    expect(after.body.data.unread_count).toBe(before + 1);
    const newest = (await c.call('GET', 'api/notifications', { token, query: { unread: 'true' } })).body.data.data[0];
    expect(newest).toMatchObject({ type_id: typeId, read_at: null });
  });

  it('none from a member the recipient blocked, and none for mentioning oneself', async () => {
    const blocked = await c.signIn('gus@brindlemoor.test');
    const before = (await c.call('GET', 'api/users', { token })).body.data.unread_count;
    await c.call('POST', 'api/chat-groups/7/messages', { token: blocked, body: { content: 'Hi @[1:Ada Member]' } });
    await c.call('POST', 'api/chat-groups/7/messages', { token, body: { content: 'Me, @[1:Ada Member]' } });
    expect((await c.call('GET', 'api/users', { token })).body.data.unread_count).toBe(before);
  });
});
