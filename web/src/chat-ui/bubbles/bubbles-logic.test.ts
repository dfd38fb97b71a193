import { describe, expect, it, vi } from 'vitest';
import { message } from '../../chat/testing/chat-fixtures';
import { mediaBoxSize } from './media-box';
import { messageMenuItems, type MessageMenuContext } from './message-menu';
import { reactionTitle } from './reaction-title';
import { scrollBehavior } from './scroll-behavior';

describe('mediaBoxSize', () => {
  it.each([
    [4000, 1000, { width: 320, height: 80 }],
    [100, 50, { width: 120, height: 80 }],
    [200, 600, { width: 120, height: 320 }],
    [320, 240, { width: 320, height: 240 }],
    [0, 0, null],
    [null, 300, null],
    [-10, 300, null],
  ])('%s x %s', (width, height, box) => {
    expect(mediaBoxSize(width, height)).toEqual(box);
  });
});

describe('messageMenuItems', () => {
  const context = (mine: boolean, canEdit: boolean): MessageMenuContext => ({
    mine,
    canEdit,
    onReply: vi.fn(),
    onReact: vi.fn(),
    onOpenMedia: vi.fn(),
    onEdit: vi.fn(),
    onDelete: vi.fn(),
    onReport: vi.fn(),
    onBlock: vi.fn(),
  });
  const shown = (items: ReturnType<typeof messageMenuItems>) =>
    items.map((item) => `${item.separator ? '— ' : ''}${item.label}${item.destructive ? ' !' : ''}`);

  it.each([
    [
      'own text',
      message(1, { user: { id: 9, name: 'Me' }, content: 'hi @[4:Ann Lee]' }),
      context(true, true),
      ['Reply', 'React…', '— Copy text', '— Edit', 'Delete… !'],
    ],
    [
      'own voice note with a transcript',
      message(2, { user: { id: 9 }, type: 'audio', content: null, media_url: 'https://cdn.test/v.m4a', transcript: 'hello' }),
      context(true, false),
      ['Reply', 'React…', '— Copy transcript', 'Save voice note…', '— Delete… !'],
    ],
    [
      "another's image with a caption",
      message(3, { user: { id: 4, name: 'Ann Lee' }, type: 'image', content: 'look', media_url: 'https://cdn.test/a.jpg' }),
      context(false, true),
      [
        'Reply',
        'React…',
        '— Copy text',
        'Open media',
        'Save image…',
        'Copy image',
        '— Report message !',
        'Report Ann !',
        'Block Ann !',
      ],
    ],
    [
      'a nameless sender',
      message(4, { user: { id: 5, name: null }, content: 'x' }),
      context(false, false),
      ['Reply', 'React…', '— Copy text', '— Report message !', 'Report user !', 'Block user !'],
    ],
    ['a deleted message', message(5, { is_deleted: true }), context(false, false), []],
    [
      'own video, caption edit',
      message(6, { user: { id: 9 }, type: 'video', content: '', media_url: 'https://cdn.test/v.mp4' }),
      context(true, true),
      ['Reply', 'React…', 'Open media', 'Save video…', '— Edit caption', 'Delete… !'],
    ],
  ])('%s', (_name, m, ctx, labels) => {
    expect(shown(messageMenuItems(m, ctx))).toEqual(labels);
  });

  it('reports and blocks with the sender, copies without the markup', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const ctx = context(false, false);
    const items = messageMenuItems(message(7, { user: { id: 5, name: null }, content: 'hi @[4:Ann Lee]' }), ctx);
    items.find((item) => item.label === 'Report user')!.onSelect();
    items.find((item) => item.label === 'Block user')!.onSelect();
    items.find((item) => item.label === 'Report message')!.onSelect();
    items.find((item) => item.label === 'Copy text')!.onSelect();
    expect(ctx.onReport).toHaveBeenNthCalledWith(1, { content_type: 'user', content_id: 5, label: 'user' });
    expect(ctx.onReport).toHaveBeenNthCalledWith(2, { content_type: 'chat_message', content_id: 7, label: 'message' });
    expect(ctx.onBlock).toHaveBeenCalledWith({ kind: 'block', userId: 5, name: 'this user' });
    await vi.waitFor(() => expect(writeText).toHaveBeenCalledWith('hi @Ann Lee'));
  });
});

describe('reactionTitle', () => {
  const names: Record<number, string> = { 1: 'Ann', 2: 'Bo' };
  const nameOf = (id: number) => names[id] ?? null;
  it.each([
    [{ emoji: '👍', count: 5, user_ids: [1, 2, 3] }, 'Ann, Bo and 3 more'],
    [{ emoji: '👍', count: 2, user_ids: [1, 2] }, 'Ann, Bo'],
    [{ emoji: '👍', count: 2, user_ids: [8, 9] }, '👍 2 reactions, including you'],
  ])('%j', (reaction, title) => {
    expect(reactionTitle(reaction, 9, nameOf)).toBe(title);
  });
});

describe('scrollBehavior', () => {
  it.each([
    [true, 'auto'],
    [false, 'smooth'],
  ])('reduced motion %s gives %s', (reduce, behavior) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: reduce && query === '(prefers-reduced-motion: reduce)' }));
    expect(scrollBehavior('smooth')).toBe(behavior);
  });
});
