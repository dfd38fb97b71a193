import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { OutboxItem } from '../../chat/outbox';
import { message } from '../../chat/testing/chat-fixtures';
import { formatDateTime, formatTime } from '../../foundation/format';
import type { Message } from '../../foundation/schemas';
import { bubbleActions } from '../message-list/test-messages';
import { MessageBubble, type MessageBubbleProps } from './MessageBubble';
import { OutboxBubble } from './OutboxBubble';

const ME = 9;

function bubble(m: Message, props: Partial<MessageBubbleProps> = {}) {
  const callbacks = bubbleActions();
  const names: Record<number, string> = { 1: 'Ann Lee', 2: 'Bo Ray' };
  const view = render(
    <MessageBubble
      message={m}
      groupId={1}
      myId={ME}
      mine={m.user.id === ME}
      first
      last
      highlighted={false}
      nameOf={(id) => names[id] ?? null}
      {...callbacks}
      {...props}
    />,
  );
  return { ...view, ...callbacks };
}

describe('MessageBubble', () => {
  it('a deleted message has no hover actions, reactions or quote', () => {
    const { container } = bubble(
      message(5, {
        is_deleted: true,
        reactions: [{ emoji: '👍', count: 1, user_ids: [ME] }],
        reply_to: { id: 4, type: 'text', content: 'quoted' },
      }),
    );
    expect(screen.getByText('This message was deleted')).toBeTruthy();
    act(() => (container.querySelector('#message-5') as HTMLElement).focus());
    expect(screen.queryByRole('button', { name: 'React' })).toBeNull();
    expect(screen.queryByRole('button', { name: /reaction/ })).toBeNull();
    expect(screen.queryByRole('button', { name: /Replying to/ })).toBeNull();
    expect(container.querySelector('#message-5')).not.toBeNull();
  });

  it('a reply to a deleted message shows it in italics, without a thumbnail', () => {
    const { onJumpTo } = bubble(
      message(6, {
        reply_to: { id: 4, user: { id: 1, name: 'Ann Lee' }, type: 'image', media_url: 'https://cdn.test/a.jpg', is_deleted: true },
      }),
    );
    const quote = screen.getByRole('button', { name: 'Replying to Ann Lee: This message was deleted. Show original' });
    expect(within(quote).getByText('This message was deleted').className).toContain('msg-quote-deleted');
    expect(quote.querySelector('img.msg-quote-thumb')).toBeNull();
    fireEvent.click(quote);
    expect(onJumpTo).toHaveBeenCalledWith(4);
  });

  it('a text row carries one time stamp, with the edited mark and both titles; the room kept for it says the same', () => {
    const m = message(13, { edited_at: '2026-03-01T11:30:00.000Z' });
    const { container } = bubble(m);
    const stamps = container.querySelectorAll('.msg-meta');
    expect(stamps).toHaveLength(1);
    const stamp = stamps[0]!;
    expect(stamp.getAttribute('title')).toBe(formatDateTime(m.created_at));
    expect(stamp.textContent).toBe(`Edited · ${formatTime(m.created_at)}`);
    expect(within(stamp as HTMLElement).getByText('Edited ·').getAttribute('title')).toBe(`Edited ${formatDateTime(m.edited_at)}`);
    expect(container.querySelector('.msg-text-body')!.getAttribute('data-meta')).toBe(stamp.textContent);
  });

  it('reaction chips carry the label, pressed state, names and toggle', () => {
    const m = message(7, {
      reactions: [
        { emoji: '👍', count: 5, user_ids: [1, 2, ME] },
        { emoji: '❤️', count: 1, user_ids: [3] },
      ],
    });
    const { onToggleReaction } = bubble(m);
    const thumbs = screen.getByRole('button', { name: '👍 5 reactions, including you' });
    expect(thumbs.getAttribute('aria-pressed')).toBe('true');
    expect(thumbs.getAttribute('title')).toBe('Ann Lee, Bo Ray and 3 more');
    expect(thumbs.textContent).toBe('👍5');
    const heart = screen.getByRole('button', { name: '❤️ 1 reaction' });
    expect(heart.getAttribute('aria-pressed')).toBe('false');
    expect(heart.textContent).toBe('❤️');
    fireEvent.click(heart);
    expect(onToggleReaction).toHaveBeenCalledWith(m, '❤️');
  });

  it.each([
    ['a pointer over the row', (row: HTMLElement) => fireEvent.pointerOver(row)],
    ['the focus on the row', (row: HTMLElement) => act(() => row.focus())],
  ])('hover actions are built by %s', (_name, reach) => {
    const { container } = bubble(message(12));
    expect(screen.queryByRole('button', { name: 'Reply' })).toBeNull();
    reach(container.querySelector<HTMLElement>('#message-12')!);
    expect(screen.getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual(
      expect.arrayContaining(['React', 'Reply', 'Message actions']),
    );
  });

  it('hover actions pass their buttons; a right-click passes the event', () => {
    const m = message(8, { user: { id: 1, name: 'Ann Lee', is_partner: true } });
    const { onReactMenu, onMore, onReply, onContextMenu, container } = bubble(m);
    act(() => container.querySelector<HTMLElement>('#message-8')!.focus());
    fireEvent.click(screen.getByRole('button', { name: 'React' }));
    fireEvent.click(screen.getByRole('button', { name: 'Message actions' }));
    fireEvent.click(screen.getByRole('button', { name: 'Reply' }));
    expect(onReactMenu).toHaveBeenCalledWith(screen.getByRole('button', { name: 'React' }), m);
    expect(onMore).toHaveBeenCalledWith(screen.getByRole('button', { name: 'Message actions' }), m);
    expect(onReply).toHaveBeenCalledWith(m);
    fireEvent.contextMenu(container.querySelector('#message-8')!);
    expect(onContextMenu).toHaveBeenCalledWith(expect.objectContaining({ type: 'contextmenu' }), m);
    expect(screen.getByText('Partner')).toBeTruthy();
    expect(container.querySelector('.msg-bubble-partner')).not.toBeNull();
  });

  it.each([
    ['image', { type: 'image', media_url: 'https://cdn.test/a.jpg', width: 4000, height: 1000 }, 'Open image', '320px', '80px'],
    ['video', { type: 'video', media_url: 'https://cdn.test/v.mp4', duration_ms: 61_000 }, 'Play video, 1:01', '', ''],
  ])('a %s opens its media', (kind, fields, label, width, height) => {
    const m = message(10, { content: null, ...fields });
    const { onOpenMedia } = bubble(m);
    const button = screen.getByRole('button', { name: label });
    expect(button.style.width).toBe(width);
    expect(button.style.height).toBe(height);
    fireEvent.click(button);
    expect(onOpenMedia).toHaveBeenCalledWith(fields.media_url, kind);
  });

  it('mentions of me ring the bubble; a link preview shows only for web addresses', () => {
    const { container, rerender } = bubble(
      message(11, {
        user: { id: 1, name: 'Ann Lee' },
        content: 'hi @[9:Me]',
        link_preview: { url: 'javascript:alert(1)', title: 'Bad' },
      }),
    );
    expect(container.querySelector('.msg-bubble-mentioned')).not.toBeNull();
    expect(screen.queryByText('Bad')).toBeNull();
    rerender(
      <MessageBubble
        message={message(11, { content: 'see', link_preview: { url: 'https://example.org/a', title: 'Good' } })}
        groupId={1}
        myId={ME}
        mine={false}
        first
        last
        highlighted={false}
        nameOf={() => null}
        onOpenMedia={vi.fn()}
        onContextMenu={vi.fn()}
        onMore={vi.fn()}
        onReply={vi.fn()}
        onReactMenu={vi.fn()}
        onToggleReaction={vi.fn()}
        onJumpTo={vi.fn()}
      />,
    );
    expect(screen.getByRole('button', { name: 'Good' }).getAttribute('title')).toBe('https://example.org/a');
  });
});

describe('OutboxBubble', () => {
  const media = (fields: Partial<OutboxItem>): OutboxItem =>
    ({ id: 'a', groupId: 1, kind: 'image', status: 'uploading', previewUrl: 'blob:x', progress: null, ...fields }) as OutboxItem;

  it.each([
    ['at 40 %', media({ progress: 0.4 }), 'Uploading 40%', '40'],
    ['before any report', media({ progress: null }), 'Uploading…', null],
    ['while sending', media({ status: 'sending' }), 'Sending…', '100'],
    ['while queued', media({ status: 'queued' }), 'Queued', '0'],
  ])('%s', (_name, item, status, ringValue) => {
    render(<OutboxBubble item={item} text={null} onRetry={vi.fn()} onCancel={vi.fn()} />);
    expect(screen.getByText(status)).toBeTruthy();
    const ring = screen.getByRole('progressbar', { name: 'Upload progress' });
    expect(ring.getAttribute('aria-valuenow')).toBe(ringValue);
    expect(ring.querySelector('svg')!.getAttribute('class')).toContain(ringValue === null ? 'animate-spin' : 'upload-ring-svg');
  });

  it('a failed item shows its error with Retry and Remove', () => {
    const onRetry = vi.fn();
    const onCancel = vi.fn();
    render(
      <OutboxBubble
        item={{ id: 'b', groupId: 1, kind: 'text', status: 'error', content: 'x' } as OutboxItem}
        text="hello"
        onRetry={onRetry}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByText('Failed')).toBeTruthy();
    expect(screen.queryByRole('progressbar')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
