// The composer's mode: replying to a message, editing one of the member's own,
// or neither. Starting one mode leaves the other; ↑ in an empty composer edits
// the newest message the member may still edit.
import { useCallback, useMemo, useState, type RefObject } from 'react';
import { editMessage } from '../../chat/mutations';
import type { Message } from '../../foundation/schemas';
import { isEditableMessage } from './editable';

export interface ReplyEdit {
  replyTo: Message | null;
  editing: Message | null;
  startReply: (message: Message) => void;
  startEdit: (message: Message) => void;
  cancelReply: () => void;
  cancelEdit: () => void;
  editNewestOwn: () => void;
  saveEdit: (text: string) => Promise<void>;
}

export function useReplyEdit(groupId: number, myId: number, messagesRef: RefObject<readonly Message[]>): ReplyEdit {
  const [replyTo, setReplyTo] = useState<Message | null>(null);
  const [editing, setEditing] = useState<Message | null>(null);

  const startReply = useCallback((message: Message) => {
    setEditing(null);
    setReplyTo(message);
  }, []);
  const startEdit = useCallback((message: Message) => {
    setReplyTo(null);
    setEditing(message);
  }, []);
  const cancelReply = useCallback(() => setReplyTo(null), []);
  const cancelEdit = useCallback(() => setEditing(null), []);

  const editNewestOwn = useCallback(() => {
    const list = messagesRef.current;
    for (let i = list.length - 1; i >= 0; i--) {
      const m = list[i]!;
      if (m.user.id === myId && isEditableMessage(m)) {
        startEdit(m);
        return;
      }
    }
  }, [messagesRef, myId, startEdit]);

  // An unchanged text only leaves the edit; nothing is sent.
  const saveEdit = useCallback(
    async (text: string) => {
      if (!editing) return;
      if (text.trim() === (editing.content ?? '').trim()) {
        setEditing(null);
        return;
      }
      await editMessage(groupId, editing, text);
      setEditing(null);
    },
    [editing, groupId],
  );

  return useMemo(
    () => ({ replyTo, editing, startReply, startEdit, cancelReply, cancelEdit, editNewestOwn, saveEdit }),
    [replyTo, editing, startReply, startEdit, cancelReply, cancelEdit, editNewestOwn, saveEdit],
  );
}
