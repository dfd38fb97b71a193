// The entries of a message's actions menu, in their order; entries whose
// condition fails are left out. Copies and saves are done here, everything
// that changes the conversation's state goes back through the callbacks.
import { messageKind } from '../../chat/message-text';
import { copyImage, copyText, saveMedia } from '../../foundation/media';
import { stripMentionMarkup } from '../../foundation/mentions';
import type { Message } from '../../foundation/schemas';
import type { MenuItem } from '../../foundation/ui/ContextMenu';
import type { ReportTarget } from '../../foundation/ui/ReportDialog';

export interface BlockRequest {
  kind: 'block';
  userId: number;
  name: string;
}

export interface MessageMenuContext {
  mine: boolean;
  /** The message may be edited (the conversation's own rule for which messages can be). */
  canEdit: boolean;
  onReply: (message: Message) => void;
  onReact: (message: Message) => void;
  onOpenMedia: (message: Message) => void;
  onEdit: (message: Message) => void;
  onDelete: (message: Message) => void;
  onReport: (target: ReportTarget) => void;
  onBlock: (request: BlockRequest) => void;
}

function firstName(name: string | null | undefined): string | null {
  if (!name) return null;
  return name.split(' ')[0] || null;
}

export function messageMenuItems(message: Message, context: MessageMenuContext): MenuItem[] {
  if (messageKind(message) === 'deleted') return [];
  const { mine } = context;
  const url = message.media_url;
  const content = message.content ?? '';
  const items: MenuItem[] = [
    { label: 'Reply', onSelect: () => context.onReply(message) },
    { label: 'React…', onSelect: () => context.onReact(message) },
  ];
  if (content) {
    items.push({ label: 'Copy text', separator: true, onSelect: () => void copyText(stripMentionMarkup(content), 'Text') });
  }
  if (message.transcript) {
    const transcript = message.transcript;
    items.push({ label: 'Copy transcript', separator: !content, onSelect: () => void copyText(transcript, 'Transcript') });
  }
  if (url && (message.type === 'image' || message.type === 'video')) {
    items.push({ label: 'Open media', onSelect: () => context.onOpenMedia(message) });
  }
  if (url && message.type === 'image') {
    items.push({ label: 'Save image…', onSelect: () => void saveMedia(url) });
    items.push({ label: 'Copy image', onSelect: () => void copyImage(url) });
  }
  if (url && message.type === 'video') items.push({ label: 'Save video…', onSelect: () => void saveMedia(url) });
  if (url && message.type === 'audio') items.push({ label: 'Save voice note…', onSelect: () => void saveMedia(url) });
  const editing = mine && context.canEdit;
  if (editing) {
    items.push({
      label: message.type === 'text' ? 'Edit' : 'Edit caption',
      separator: true,
      onSelect: () => context.onEdit(message),
    });
  }
  if (mine) {
    items.push({ label: 'Delete…', destructive: true, separator: !editing, onSelect: () => context.onDelete(message) });
  } else {
    const sender = message.user;
    const first = firstName(sender.name);
    items.push({
      label: 'Report message',
      destructive: true,
      separator: true,
      onSelect: () => context.onReport({ content_type: 'chat_message', content_id: message.id, label: 'message' }),
    });
    items.push({
      label: `Report ${first ?? 'user'}`,
      destructive: true,
      onSelect: () => context.onReport({ content_type: 'user', content_id: sender.id, label: sender.name || 'user' }),
    });
    items.push({
      label: `Block ${first ?? 'user'}`,
      destructive: true,
      onSelect: () => context.onBlock({ kind: 'block', userId: sender.id, name: sender.name || 'this user' }),
    });
  }
  return items;
}
