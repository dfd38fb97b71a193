import type { Message } from '../../foundation/schemas';

/** Text, photo and video messages can be edited; voice notes never are. */
export function isEditableMessage(message: Message): boolean {
  return !message.is_deleted && (message.type === 'text' || message.type === 'image' || message.type === 'video');
}
