import { describe, expect, it } from 'vitest';
import {
  chatGroupSchema,
  commentSchema,
  feedItemSchema,
  flagSchema,
  idSchema,
  lenientIntSchema,
  lenientTextSchema,
  mentionableSchema,
  messageSchema,
  messagesPageSchema,
  paginatedSchema,
  postSchema,
  presignedUploadSchema,
  reactionSchema,
  userSchema,
} from '.';

const parse = <T>(schema: { safeParse(v: unknown): { success: boolean; data?: T } }, value: unknown) => {
  const result = schema.safeParse(value);
  return result.success ? result.data : 'fails';
};

describe('value conversions', () => {
  it.each([
    ['42', 42],
    [42.5, 42.5],
    [null, 0],
    ['', 0],
    [true, 1],
    [false, 0],
    [undefined, 'fails'],
    ['x', 'fails'],
    [Number.POSITIVE_INFINITY, 'fails'],
    ['1e400', 'fails'],
  ])('id %j → %j', (input, output) => {
    expect(parse(idSchema, input)).toBe(output);
  });

  it.each([
    [true, true],
    [false, false],
    [1, true],
    [-2, true],
    [0, false],
    ['1', true],
    ['true', true],
    ['yes', false],
    ['0', false],
    ['TRUE', false],
    [null, false],
    [{}, false],
  ])('flag %j → %j', (input, output) => {
    expect(parse(flagSchema, input)).toBe(output);
  });

  it.each([
    ['', null],
    [null, null],
    [undefined, undefined],
    ['12', 12],
    [12, 12],
    [1.5, null],
    [2 ** 53, null],
    [-(2 ** 53 - 1), -(2 ** 53 - 1)],
    ['abc', null],
    [{}, null],
  ])('lenient int %j → %j', (input, output) => {
    expect(parse(lenientIntSchema, input)).toBe(output);
  });

  it.each([
    ['hi', 'hi'],
    [null, null],
    [undefined, undefined],
    [5, null],
    [['x'], null],
  ])('lenient text %j → %j', (input, output) => {
    expect(parse(lenientTextSchema, input)).toBe(output);
  });
});

const user = { id: '42', email: 'ann@example.com' };

describe('records', () => {
  it('User: numeric text ids, flags and their defaults (absent against null)', () => {
    const read = userSchema.parse({ ...user, has_emberline: '1', profile_complete: 1, notify_messages: null, extra: 'x' });
    expect(read.id).toBe(42);
    expect(read.has_emberline).toBe(true);
    expect(read.profile_complete).toBe(true);
    expect(read.notify_push_enabled).toBe(true);
    expect(read.notify_messages).toBe(false);
    expect(read.notify_sms_alerts).toBe(false);
    expect('extra' in read).toBe(false);
    expect(parse(userSchema, { id: 1 })).toBe('fails');
  });

  it('open records keep unknown keys; Mentionable leaves an absent flag absent', () => {
    const read = userSchema.parse({ ...user, membership_crown: { type: 'gold', years: '3', colour: 'x' } });
    expect(read.membership_crown).toEqual({ type: 'gold', years: 3, colour: 'x' });
    expect(mentionableSchema.parse({ id: 1 })).toEqual({ id: 1 });
    expect(mentionableSchema.parse({ id: 1, has_emberline: null })).toEqual({ id: 1, has_emberline: false });
  });

  it('Reaction: needs an emoji; a bad count is 0; bad user ids are dropped', () => {
    expect(parse(reactionSchema, { emoji: '👍', count: 'lots', user_ids: [1, 'x', '3', {}] })).toEqual({
      emoji: '👍',
      count: 0,
      user_ids: [1, 3],
    });
    expect(parse(reactionSchema, { emoji: '', count: 1 })).toBe('fails');
  });

  it('Message: sender from user_id, placeholder sender, fallbacks, dropped bad reactions', () => {
    const message = messageSchema.parse({
      id: '10',
      user_id: 7,
      type: 'sticker',
      reactions: [{ emoji: '🎉', count: 2, user_ids: [7] }, { count: 1 }],
      reply_to: 'nonsense',
      link_preview: { title: 'no url' },
      is_read: 'yes',
      chat_group_id: 'x',
      duration_ms: '1500',
      waveform: null,
    });
    expect(message).toMatchObject({
      id: 10,
      user_id: 7,
      user: { id: 7, has_emberline: false },
      type: 'text',
      reactions: [{ emoji: '🎉', count: 2, user_ids: [7] }],
      reply_to: null,
      link_preview: null,
      is_read: null,
      chat_group_id: null,
      duration_ms: 1500,
      waveform: null,
      is_deleted: false,
    });
    expect(message.user).toEqual({ id: 7, has_emberline: false });

    expect(messageSchema.parse({ id: 1, user: 'Ann' }).user).toEqual({ id: 0, has_emberline: false });
    expect(messageSchema.parse({ id: 1, user: { id: 'x' } }).user).toEqual({
      id: 0,
      name: null,
      profile_image_url: null,
      job_title: null,
      company: null,
      location: null,
      bio: null,
      is_partner: null,
      has_emberline: false,
    });
    expect(messageSchema.parse({ id: 1 }).reactions).toEqual([]);
  });

  it('a message without id fails alone, but is dropped from a page of messages', () => {
    expect(parse(messageSchema, { content: 'hi' })).toBe('fails');
    const page = messagesPageSchema.parse({
      data: [{ id: 1 }, { content: 'no id' }, { id: 3 }],
      meta: { has_more_before: 'yes' },
    });
    expect(page.data.map((message) => message.id)).toEqual([1, 3]);
    expect(page.meta).toBeNull();
    expect(messagesPageSchema.parse({ data: 'x' })).toEqual({ data: [] });
  });

  it('ChatGroup: an unknown notification level reads as "all"; a bad latest message as null', () => {
    const group = chatGroupSchema.parse({ id: 1, name: 'General', notification_level: 'loud', latest_message: {} });
    expect(group).toMatchObject({ notification_level: 'all', latest_message: null, unread_count: 0, locked: false });
    expect(chatGroupSchema.parse({ id: 1, name: 'x', notification_level: 'mentions' }).notification_level).toBe(
      'mentions',
    );
  });

  it('one post with a bad user fails the whole page', () => {
    const page = paginatedSchema(postSchema);
    const good = { id: 1, user: { id: 2 } };
    expect(parse(page, { data: [good], current_page: 1, last_page: 1 })).toMatchObject({
      data: [{ id: 1, images: [], likes_count: 0, is_saved: false }],
    });
    expect(parse(page, { data: [good, { id: 2, user: 'x' }], current_page: 1, last_page: 1 })).toBe('fails');
  });

  it('feed entries: posts with type POST, other kinds passed through', () => {
    expect(feedItemSchema.parse({ type: 'POST', id: '5', user: { id: 1 }, junk: 1 })).toMatchObject({
      type: 'POST',
      id: 5,
    });
    expect(feedItemSchema.parse({ type: 'EVENT', anything: [1] })).toEqual({ type: 'EVENT', anything: [1] });
    expect(parse(feedItemSchema, { kind: 'POST' })).toBe('fails');
  });

  it('comments nest, with defaults at every level', () => {
    const comment = commentSchema.parse({
      id: 1,
      user: { id: 2 },
      children: [{ id: '3', user: { id: 4 }, content: 'reply' }],
    });
    expect(comment).toMatchObject({ content: '', is_edited: false, children: [{ id: 3, children: [], content: 'reply' }] });
    expect(parse(commentSchema, { id: 1, user: { id: 2 }, children: [{ id: 3 }] })).toBe('fails');
  });

  it('PresignedUpload headers default to an empty map', () => {
    expect(presignedUploadSchema.parse({ file_path: 'a', presigned_url: 'https://s3/x' }).headers).toEqual({});
  });
});
