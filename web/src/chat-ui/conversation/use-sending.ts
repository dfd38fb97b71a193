// Sending from the conversation: a text, files (from the composer or dropped
// on the view) and voice notes go to the outbox as a reply when one is being
// written. A send that went through leaves the reply and follows the new
// message down; one that failed says why.
import { useCallback, useMemo } from 'react';
import { replySnapshot } from '../../chat/message-text';
import { useOutboxActions } from '../../chat/outbox';
import type { VoiceNoteResult } from '../../chat/voice/recorder';
import { errorMessage } from '../../foundation/api-error';
import type { Message } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';

export interface SendingOptions {
  groupId: number;
  replyTo: Message | null;
  cancelReply: () => void;
  /** The message window's step after a send. */
  windowAfterSend: () => void;
}

export interface Sending {
  send: (text: string) => Promise<void>;
  sendFiles: (files: File[], caption: string) => boolean;
  sendVoice: (result: VoiceNoteResult) => void;
}

export function useSending({ groupId, replyTo, cancelReply, windowAfterSend }: SendingOptions): Sending {
  const afterSend = useCallback(() => {
    cancelReply();
    windowAfterSend();
  }, [cancelReply, windowAfterSend]);
  const reply = useMemo(() => (replyTo ? replySnapshot(replyTo) : undefined), [replyTo]);
  const outbox = useOutboxActions();

  const send = useCallback(
    async (text: string) => {
      try {
        await outbox.sendText(groupId, text, reply);
      } catch (error) {
        toast.info(errorMessage(error));
        throw error;
      }
      afterSend();
    },
    [outbox, groupId, reply, afterSend],
  );
  const sendFiles = useCallback(
    (files: File[], caption: string): boolean => {
      try {
        const queued = outbox.enqueueFiles(groupId, files, caption, reply);
        if (queued > 0) afterSend();
        return true;
      } catch (error) {
        toast.info(errorMessage(error));
        return false;
      }
    },
    [outbox, groupId, reply, afterSend],
  );
  const sendVoice = useCallback(
    (result: VoiceNoteResult) => {
      try {
        outbox.enqueueVoice(groupId, result, reply);
        afterSend();
      } catch (error) {
        toast.info(errorMessage(error));
      }
    },
    [outbox, groupId, reply, afterSend],
  );

  return useMemo(() => ({ send, sendFiles, sendVoice }), [send, sendFiles, sendVoice]);
}
