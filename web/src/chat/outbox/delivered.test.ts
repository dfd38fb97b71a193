import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../foundation/api-error';
import { message } from '../testing/chat-fixtures';
import { CLOCK_SKEW_MS, findDelivered, mayHaveBeenStored, sentAs } from './delivered';
import type { OutboxItem } from './types';

const ME = 7;
const QUEUED = Date.parse('2026-03-01T10:00:00.000Z');
const at = (offsetMs: number) => new Date(QUEUED + offsetMs).toISOString();

const text: OutboxItem = { id: 't', groupId: 1, kind: 'text', status: 'sending', content: ' see you at 8 ', queuedAt: QUEUED, afterId: 40 };
const photo: OutboxItem = {
  id: 'p',
  groupId: 1,
  kind: 'image',
  status: 'sending',
  caption: 'the view',
  queuedAt: QUEUED,
  mediaPath: 'uploads/7/3f2a.jpg',
};
const mine = (id: number, fields: Record<string, unknown> = {}) =>
  message(id, { user: { id: ME }, content: 'see you at 8', created_at: at(2000), ...fields });
const myPhoto = (id: number, fields: Record<string, unknown> = {}) =>
  mine(id, { type: 'image', content: 'the view', media_url: 'http://127.0.0.1:8787/storage/uploads/7/3f2a.jpg', ...fields });

describe('sentAs', () => {
  it.each([
    ['the member’s own text, trimmed as the service keeps it', text, mine(41), true],
    ['within the clock allowance before the item was queued', text, mine(41, { created_at: at(-CLOCK_SKEW_MS) }), true],
    ['older than the allowance', text, mine(41, { created_at: at(-CLOCK_SKEW_MS - 1) }), false],
    ['no time at all', text, mine(41, { created_at: null }), false],
    ['cached here before the item was made', text, mine(40), false],
    ['another member’s', text, mine(41, { user: { id: 8 } }), false],
    ['another text', text, mine(41, { content: 'see you at 9' }), false],
    ['a reply, where the item replied to nothing', text, mine(41, { reply_to: { id: 3 } }), false],
    ['a deleted message', text, mine(41, { is_deleted: true }), false],
    ['an item from before items said when they were made', { ...text, queuedAt: undefined }, mine(41), false],
    ['the photo with the file the item uploaded', photo, myPhoto(41), true],
    ['a photo with another file and the same caption', photo, myPhoto(41, { media_url: 'http://127.0.0.1:8787/storage/uploads/7/9b.jpg' }), false],
    ['the same file with another caption', photo, myPhoto(41, { content: null }), false],
    ['a photo whose item never finished its upload', { ...photo, mediaPath: undefined }, myPhoto(41), false],
  ])('%s: %s', (_, item, candidate, expected) => {
    expect(sentAs(item, candidate, ME)).toBe(expected);
  });
});

describe('findDelivered', () => {
  const lookup = (messages: ReturnType<typeof mine>[]) => ({
    newestMessages: vi.fn(async () => messages),
    ownUserId: vi.fn(async () => ME),
    newestKnownId: () => null,
  });

  it('lets each message stand for one item, oldest first, and none already taken in this run', async () => {
    const twice = [text, { ...text, id: 't2' }, { ...text, id: 't3' }];
    const found = await findDelivered(twice, lookup([mine(45), mine(43), mine(44)]), new Set([43]));
    expect([...found].map(([id, sent]) => [id, sent.id])).toEqual([
      ['t', 44],
      ['t2', 45],
    ]);
  });

  it('asks once per group and rejects when the service cannot be asked', async () => {
    const asked = lookup([]);
    await findDelivered([text, { ...text, id: 't2' }, { ...text, id: 'g2', groupId: 2 }], asked);
    expect(asked.newestMessages.mock.calls).toEqual([[1], [2]]);
    asked.newestMessages.mockRejectedValueOnce(new ApiError('Network error. Check your connection.', 0));
    await expect(findDelivered([text], asked)).rejects.toMatchObject({ status: 0 });
  });

  it('takes only failures after which the service may hold the message for unanswered', () => {
    const statuses = [0, 401, 422, 500, 502, 503, 504].filter((status) => mayHaveBeenStored(new ApiError('x', status)));
    expect(statuses).toEqual([0, 502, 504]);
    expect(mayHaveBeenStored(new Error('not from the service'))).toBe(false);
  });
});
