// Reacting, editing and deleting for everyone, shown at once and settled when
// the service answers. An answer or a rollback is applied only when nothing
// newer touched the message meanwhile (see versions.ts).
import { errorMessage } from '../foundation/api-error';
import { runOptimistic, type OptimisticWrite } from '../foundation/optimistic';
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
import { allGroupsKey, groupKey, messagesKey, type MessagesData } from './keys';
import { applyReaction } from './message-text';
import { bumpMessageVersion, isDeletedLocally, markDeletedLocally, messageVersion, unchangedSince } from './versions';

const REACTION_FAILED = 'Could not update your reaction.';
const EDIT_FAILED = 'Could not edit the message.';
const DELETE_FAILED = 'Could not delete the message.';

interface Reaction {
  groupId: number;
  message: Message;
  myId: number;
  emoji: string | null;
}

interface Edit {
  groupId: number;
  message: Message;
  content: string;
}

interface Target {
  groupId: number;
  message: Message;
}

/** The chat's copies of a message: the group's pages, and the group's latest message in the lists. */
const touches = ({ groupId }: { groupId: number }) => [messagesKey(groupId), allGroupsKey(), groupKey(groupId)];

const reactionWrite: OptimisticWrite<Reaction, { previous: Message['reactions']; version: number }, { reactions: Message['reactions'] }> = {
  touches,
  apply: ({ groupId, message, myId, emoji }) => {
    const previous = (findCachedMessage(groupId, message.id) ?? message).reactions;
    const version = bumpMessageVersion(message.id);
    updateMessageEverywhere(groupId, message.id, (current) => ({
      ...current,
      reactions: applyReaction(current.reactions, myId, emoji),
    }));
    return { previous, version };
  },
  restore: ({ groupId, message }, { previous, version }, error) => {
    if (unchangedSince(message.id, version)) {
      updateMessageEverywhere(groupId, message.id, (current) => ({ ...current, reactions: previous }));
    }
    toast.error(errorMessage(error, REACTION_FAILED));
  },
  settle: ({ groupId, message }, { version }, answer) => {
    if (answer && unchangedSince(message.id, version)) {
      updateMessageEverywhere(groupId, message.id, (current) => ({ ...current, reactions: answer.reactions }));
    }
  },
};

export async function toggleReaction(
  groupId: number,
  message: Message,
  myId: number,
  emoji: string | null,
): Promise<void> {
  if (message.is_deleted || isDeletedLocally(message.id)) return;
  await runOptimistic(queryClient, reactionWrite, { groupId, message, myId, emoji }, () => setReaction(groupId, message.id, emoji)).catch(
    () => {
      // Put back and told by the restore.
    },
  );
}

type Remembered = Pick<Message, 'content' | 'edited_at' | 'link_preview'>;

const editWrite: OptimisticWrite<Edit, { remembered: Remembered; version: number }, Message> = {
  touches,
  apply: ({ groupId, message, content }) => {
    const before = findCachedMessage(groupId, message.id) ?? message;
    const remembered = { content: before.content, edited_at: before.edited_at, link_preview: before.link_preview };
    const version = bumpMessageVersion(message.id);
    const editedAt = new Date().toISOString();
    updateMessageEverywhere(groupId, message.id, (current) => ({
      ...current,
      content,
      edited_at: editedAt,
      // The preview belongs to the old text; the service's copy brings the new one.
      link_preview: current.content === content ? current.link_preview : null,
    }));
    return { remembered, version };
  },
  restore: ({ groupId, message }, { remembered, version }, error) => {
    if (unchangedSince(message.id, version)) {
      updateMessageEverywhere(groupId, message.id, (current) => ({ ...current, ...remembered }));
    }
    toast.error(errorMessage(error, EDIT_FAILED));
  },
  settle: ({ groupId, message }, { version }, answer) => {
    if (answer && unchangedSince(message.id, version)) mergeServerMessage(groupId, answer, 'answer');
  },
};

/** Throws the failure on, so the caller can leave the edit open. */
export async function editMessage(groupId: number, message: Message, content: string): Promise<void> {
  if (isDeletedLocally(message.id)) return;
  await runOptimistic(queryClient, editWrite, { groupId, message, content }, () => updateMessage(groupId, message.id, content));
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

interface Deletion {
  remembered: Partial<Message>;
  quotes: Quote[];
  version: number;
}

const deleteWrite: OptimisticWrite<Target, Deletion, void> = {
  touches,
  apply: ({ groupId, message }) => {
    const { id } = message;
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
    return { remembered, quotes, version };
  },
  restore: ({ groupId, message }, { remembered, quotes, version }, error) => {
    const { id } = message;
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
  },
  settle: ({ message }, _deletion, _answer, error) => {
    if (!error) markDeletedLocally(message.id);
  },
};

export async function deleteForEveryone(groupId: number, message: Message): Promise<void> {
  if (isDeletedLocally(message.id)) return;
  await runOptimistic(queryClient, deleteWrite, { groupId, message }, () => deleteMessage(groupId, message.id)).catch(() => {
    // Put back and told by the restore.
  });
}
