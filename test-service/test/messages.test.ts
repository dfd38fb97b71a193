// The message list paged by id, and what sending, reading and reacting do to it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SEED, startTestService, type TestClient } from './helpers';

let c: TestClient;
let token: string;
let ids: number[];
const big = DEFAULT_SEED.bigGroupId;

beforeAll(async () => {
  c = await startTestService();
  token = await c.signIn();
  ids = c.service.ctx.store.groups.get(big)!.messages.map((m) => m.id);
});
afterAll(async () => c.service.close());

const page = (query: Record<string, string | number>) =>
  c.call('GET', `api/chat-groups/${big}/messages`, { token, query: { version: 2, ...query } });
const idsOf = (body: { data: Array<{ id: number }> }) => body.data.map((m) => m.id);

describe('paging by id', () => {
  it('the group has thousands of messages with a gap in the ids', () => {
    expect(ids).toHaveLength(DEFAULT_SEED.bigGroupMessages);
    expect(ids.some((id, i) => i > 0 && id !== ids[i - 1]! + 1)).toBe(true);
  });

  it.each([
    ['newest', {}, () => ids.slice(-50), true, false],
    ['newest, limit 1', { limit: 1 }, () => ids.slice(-1), true, false],
    ['before the 100th', () => ({ before_id: ids[99]! }), () => ids.slice(49, 99), true, true],
    ['before the 10th', () => ({ before_id: ids[9]! }), () => ids.slice(0, 9), false, true],
    ['before the first', () => ({ before_id: ids[0]! }), () => [], false, true],
    ['after the 100th', () => ({ after_id: ids[99]! }), () => ids.slice(100, 150), true, true],
    ['after the 10th newest', () => ({ after_id: ids.at(-10)! }), () => ids.slice(-9), true, false],
    ['after the newest', () => ({ after_id: ids.at(-1)! }), () => [], true, false],
    ['around the 1000th', () => ({ around_id: ids[999]! }), () => ids.slice(999 - 24, 999 + 26), true, true],
    ['around the 3rd', () => ({ around_id: ids[2]! }), () => ids.slice(0, 50), false, true],
    ['around the 2nd newest', () => ({ around_id: ids.at(-2)! }), () => ids.slice(-50), true, false],
    ['around with limit 5', () => ({ around_id: ids[500]!, limit: 5 }), () => ids.slice(498, 503), true, true],
  ] as const)('%s', async (_name, query, want, moreBefore, moreAfter) => {
    const answer = await page(typeof query === 'function' ? query() : query);
    expect(answer.status).toBe(200);
    const expected = want();
    expect(idsOf(answer.body)).toEqual(expected);
    expect(answer.body.meta).toEqual({
      limit: 'limit' in (typeof query === 'function' ? query() : query) ? (typeof query === 'function' ? query() : query).limit : 50,
      count: expected.length,
      has_more_before: moreBefore,
      has_more_after: moreAfter,
      oldest_id: expected[0] ?? null,
      newest_id: expected.at(-1) ?? null,
    });
  });

  it.each(['before_id', 'after_id', 'around_id'])('%s naming a missing message is a 404', async (cursor) => {
    const missing = ids.find((id, i) => i > 0 && id !== ids[i - 1]! + 1)! - 1;
    expect((await page({ [cursor]: missing })).status).toBe(404);
    // A message of another group is missing from this one.
    const elsewhere = c.service.ctx.store.groups.get(1)!.messages[0]!.id;
    expect((await page({ [cursor]: elsewhere })).status).toBe(404);
  });

  it('walks the whole group backwards without gaps or repeats', async () => {
    const seen: number[] = [];
    let answer = await page({ limit: 100 });
    for (let guard = 0; guard < 100; guard++) {
      seen.unshift(...idsOf(answer.body));
      if (!answer.body.meta.has_more_before) break;
      answer = await page({ limit: 100, before_id: answer.body.data[0].id });
    }
    expect(seen).toEqual(ids);
  });
});

describe('messages of every kind', () => {
  it('carry their fields', async () => {
    const answer = await c.call('GET', `api/chat-groups/${DEFAULT_SEED.kindsGroupId}/messages`, { token });
    const data = answer.body.data as Array<Record<string, unknown>>;
    const find = (test: (m: Record<string, any>) => boolean) => data.find(test) as Record<string, any>;
    expect(find((m) => m.type === 'image')).toMatchObject({ media_url: expect.stringContaining('/storage/seed/chat/photo.png'), width: 640, height: 480 });
    expect(find((m) => m.type === 'video')).toMatchObject({ thumbnail_url: expect.any(String), duration_ms: 12_000 });
    expect(find((m) => m.type === 'audio').waveform).toHaveLength(64);
    expect(find((m) => m.reply_to?.is_deleted === false).reply_to).toMatchObject({ type: 'image', user: { id: 3, name: 'Cal Rivers' } });
    expect(find((m) => m.reply_to?.is_deleted === true).reply_to).toMatchObject({ content: null, media_url: null });
    expect(find((m) => m.is_deleted === true)).toMatchObject({ content: null, reactions: [], link_preview: null });
    expect(find((m) => m.edited_at !== null).user_id).toBe(1);
    expect(find((m) => m.link_preview !== null).link_preview).toMatchObject({ url: 'https://example.org/guides/pricing', site_name: 'Example Guides' });
    expect(find((m) => typeof m.content === 'string' && m.content.includes('@[1:Ada Member]'))).toBeTruthy();
    // Most used reaction first.
    expect(find((m) => (m.reactions as unknown[]).length === 3).reactions.map((r: { emoji: string }) => r.emoji)).toEqual(['❤️', '👍', '🎉']);
    // Media served back.
    const media = await fetch(find((m) => m.type === 'audio').media_url as string);
    expect(media.headers.get('content-type')).toBe('audio/mp4');
  });

  it('the group with a blocked sender as its latest shows the one before', async () => {
    const other = await c.signIn('dee@brindlemoor.test');
    await c.call('POST', 'api/chat-groups/3/messages', { token: other, body: { content: 'from Dee' } });
    const block = await c.call('POST', 'api/moderation/blocks', { token, body: { user_id: 4 } });
    expect(block.status).toBe(200);
    const group = await c.call('GET', 'api/chat-groups/3', { token });
    expect(group.body.data.latest_message.user_id).not.toBe(4);
    await c.call('DELETE', 'api/moderation/blocks/4', { token });
    expect((await c.call('GET', 'api/chat-groups/3', { token })).body.data.latest_message.content).toBe('from Dee');
  });
});

describe('unread counts and reading', () => {
  it('a message from another member counts until read; one of the member’s own never does', async () => {
    const other = await c.signIn('eli@brindlemoor.test');
    await c.call('POST', 'api/chat-groups/3/read', { token });
    const unread = async () => (await c.call('GET', 'api/chat-groups/3', { token })).body.data.unread_count;
    expect(await unread()).toBe(0);
    const sent = await c.call('POST', 'api/chat-groups/3/messages', { token: other, body: { content: 'ping' } });
    await c.call('POST', 'api/chat-groups/3/messages', { token, body: { content: 'my own' } });
    // Sending reads everything before it.
    expect(await unread()).toBe(0);
    await c.call('POST', 'api/chat-groups/3/messages', { token: other, body: { content: 'again' } });
    expect(await unread()).toBe(1);
    const mine = await c.call('GET', 'api/chat-groups/3/messages', { token, query: { after_id: sent.body.data.id } });
    expect(mine.body.data.map((m: { is_read: boolean | null }) => m.is_read)).toEqual([null, false]);
  });

  it('reactions: one per member, moved when another is chosen', async () => {
    const target = c.service.ctx.store.groups.get(8)!.messages.findLast((m) => m.reactions.size === 0 && !m.is_deleted)!;
    const path = `api/chat-groups/8/messages/${target.id}/reaction`;
    const other = await c.signIn('fen@brindlemoor.test');
    await c.call('PUT', path, { token: other, body: { emoji: '👍' } });
    await c.call('PUT', path, { token, body: { emoji: '❤️' } });
    const moved = await c.call('PUT', path, { token, body: { emoji: '👍' } });
    expect(moved.body.data.reactions).toEqual([{ emoji: '👍', count: 2, user_ids: [6, 1] }]);
  });
});
