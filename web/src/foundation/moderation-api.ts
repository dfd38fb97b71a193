// Reports, hidden posts and blocked members.
import { api } from './api-client';
import { blockSchema, paginatedSchema, type Block, type Paginated } from './schemas';

export const BLOCKS_PAGE_SIZE = 30;

export function blocksKey() {
  return ['blocks'] as const;
}

export const REPORT_REASONS = [
  { key: 'spam', label: 'Spam' },
  { key: 'harassment', label: 'Harassment or bullying' },
  { key: 'hate_speech', label: 'Hate speech' },
  { key: 'violence', label: 'Violence or threats' },
  { key: 'sexual_content', label: 'Sexual content' },
  { key: 'misinformation', label: 'Misinformation' },
  { key: 'copyright', label: 'Copyright' },
  { key: 'other', label: 'Other' },
] as const;

export type ReportReason = (typeof REPORT_REASONS)[number]['key'];
export type ReportContentType = 'post' | 'user' | 'post_comment' | 'chat_message';

export interface ReportRequest {
  content_type: ReportContentType;
  content_id: number;
  reason: ReportReason;
  /** Trimmed, at most 1,000 characters, left out when empty. */
  description?: string;
}

export async function submitReport(request: ReportRequest): Promise<void> {
  const { description, ...rest } = request;
  const text = description?.trim() ?? '';
  await api.post('api/moderation/reports', text === '' ? rest : { ...rest, description: text });
}

export async function hidePost(postId: number): Promise<void> {
  await api.post('api/moderation/hidden-posts', { post_id: postId });
}

export async function unhidePost(postId: number): Promise<void> {
  await api.delete(`api/moderation/hidden-posts/${postId}`);
}

export async function blockUser(userId: number, reason?: string): Promise<void> {
  await api.post('api/moderation/blocks', reason === undefined ? { user_id: userId } : { user_id: userId, reason });
}

export async function unblockUser(userId: number): Promise<void> {
  await api.delete(`api/moderation/blocks/${userId}`);
}

const blocksPageSchema = paginatedSchema(blockSchema);

export function fetchBlocks(page: number): Promise<Paginated<Block>> {
  return api.get('api/moderation/blocks', { query: { page, per_page: BLOCKS_PAGE_SIZE }, raw: true, schema: blocksPageSchema });
}
