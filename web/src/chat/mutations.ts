// Reacting, editing and deleting for everyone, shown at once and settled when
// the service answers. An answer or a rollback is applied only when nothing
// newer touched the message meanwhile (see versions.ts).
import { errorMessage } from '../foundation/api-error';
import { queryClient } from '../foundation/query-client';
import type { Message, ReplyTo } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { deleteMessage, setReaction, updateMessage } from './api';
import {
  deleteMessageLocally,
  findCachedMessage,
  flattenMessages,
  mapCachedMessages,
  mergeServerMessage,
  updateMessageEverywhere,
} from './cache-editors';
import { messagesKey, type MessagesData } from './keys';
import { applyReaction } from './message-text';
import { bumpMessageVersion, isDeletedLocally, markDeletedLocally, messageVersion, unchangedSince } from './versions';

const REACTION_FAILED = 'Could not update your reaction.';
const EDIT_FAILED = 'Could not edit the message.';
const DELETE_FAILED = 'Could not delete the message.';

export async function toggleReaction(
  groupId: number,
  message: Message,
  myId: number,
  emoji: string | null,
): Promise<void> {
  const { id } = message;
  if (message.is_deleted || isDeletedLocally(id)) return;
  const previous = (findCachedMessage(groupId, id) ?? message).reactions;
  const version = bumpMessageVersion(id);
  updateMessageEverywhere(groupId, id, (current) => ({
    ...current,
    reactions: applyReaction(current.reactions, myId, emoji),
  }));
  try {
    const answer = await setReaction(groupId, id, emoji);
    if (unchangedSince(id, version)) {
      updateMessageEverywhere(groupId, id, (current) => ({ ...current, reactions: answer.reactions }));
    }
  } catch (error) {
    if (unchangedSince(id, version)) {
      updateMessageEverywhere(groupId, id, (current) => ({ ...current, reactions: previous }));
    }
    toast.error(errorMessage(error, REACTION_FAILED));
  }
}

/** Throws the failure on, so the caller can leave the edit open. */
export async function editMessage(groupId: number, message: Message, content: string): Promise<void> {
  const { id } = message;
  if (isDeletedLocally(id)) return;
  const before = findCachedMessage(groupId, id) ?? message;
  const remembered = { content: before.content, edited_at: before.edited_at, link_preview: before.link_preview };
  const version = bumpMessageVersion(id);
  const editedAt = new Date().toISOString();
  updateMessageEverywhere(groupId, id, (current) => ({
    ...current,
    content,
    edited_at: editedAt,
    // The preview belongs to the old text; the service's copy brings the new one.
    link_preview: current.content === content ? current.link_preview : null,
  }));
  try {
    const answer = await updateMessage(groupId, id, content);
    if (unchangedSince(id, version)) mergeServerMessage(groupId, answer);
  } catch (error) {
    if (unchangedSince(id, version)) {
      updateMessageEverywhere(groupId, id, (current) => ({ ...current, ...remembered }));
    }
    toast.error(errorMessage(error, EDIT_FAILED));
    throw error;
  }
}

interface Quote {
  messageId: number;
  replyTo: ReplyTo;
  version: number;
}

function quotesOf(groupId: number, messageId: number): Quote[] {
  const quotes: Quote[] = [];
  for (const message of flattenMessages(queryClient.getQueryData<MessagesData>(messagesKey(groupId)))) {
    if (message.reply_to?.id === messageId) quotes.push({ messageId: message.id, replyTo: message.reply_to, version: 0 });
  }
  return quotes;
}

export async function deleteForEveryone(groupId: number, message: Message): Promise<void> {
  const { id } = message;
  if (isDeletedLocally(id)) return;
  const before = findCachedMessage(groupId, id) ?? message;
  const remembered = {
    is_deleted: before.is_deleted,
    content: before.content,
    media_url: before.media_url,
    thumbnail_url: before.thumbnail_url,
    transcript: before.transcript,
    waveform: before.waveform,
    link_preview: before.link_preview,
    reactions: before.reactions,
    reply_to: before.reply_to,
  };
  const quotes = quotesOf(groupId, id);
  const version = bumpMessageVersion(id);
  for (const quote of quotes) quote.version = messageVersion(quote.messageId);
  deleteMessageLocally(groupId, id);
  try {
    await deleteMessage(groupId, id);
    markDeletedLocally(id);
  } catch (error) {
    if (unchangedSince(id, version)) {
      updateMessageEverywhere(groupId, id, (current) => ({ ...current, ...remembered }));
      const byId = new Map(quotes.map((quote) => [quote.messageId, quote]));
      mapCachedMessages(groupId, (current) => {
        const quote = byId.get(current.id);
        if (!quote || current.reply_to?.id !== id || !current.reply_to.is_deleted) return current;
        if (!unchangedSince(current.id, quote.version)) return current;
        return { ...current, reply_to: quote.replyTo };
      });
    }
    toast.error(errorMessage(error, DELETE_FAILED));
  }
}
