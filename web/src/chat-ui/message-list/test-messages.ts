// Small message records for the chat UI's tests.
import { vi } from 'vitest';
import { messageSchema, type Message } from '../../foundation/schemas';

export function msg(id: number, senderId: number, fields: Record<string, unknown> = {}): Message {
  return messageSchema.parse({
    id,
    chat_group_id: 7,
    user: { id: senderId, name: `Member ${senderId}` },
    type: 'text',
    content: `Message ${id}`,
    created_at: new Date(Date.UTC(2026, 0, 1) + id * 60_000).toISOString(),
    ...fields,
  });
}

export function range(from: number, count: number): number[] {
  return Array.from({ length: count }, (_, i) => from + i);
}

/** A bubble's action callbacks, each a mock (the names of members are the caller's). */
export function bubbleActions() {
  return {
    onOpenMedia: vi.fn(),
    onContextMenu: vi.fn(),
    onMore: vi.fn(),
    onReply: vi.fn(),
    onReactMenu: vi.fn(),
    onToggleReaction: vi.fn(),
    onJumpTo: vi.fn(),
  };
}
