// A stored text message with nothing attached: the start of every seeded
// message and of one that a test has arrive late.
import type { MessageRow } from './types';

export function textMessageRow(id: number, groupId: number, userId: number, content: string | null, createdAt: string): MessageRow {
  return {
    id,
    chat_group_id: groupId,
    user_id: userId,
    type: 'text',
    content,
    media_path: null,
    thumbnail_path: null,
    duration_ms: null,
    waveform: null,
    width: null,
    height: null,
    transcript: null,
    reply_to_id: null,
    reactions: new Map(),
    link_preview: null,
    edited_at: null,
    is_deleted: false,
    created_at: createdAt,
    updated_at: createdAt,
  };
}
