// Voice notes play on into the next one of this conversation: the player asks
// which message follows the one that ended, and only a voice note right after
// it goes on playing.
import { useEffect, type RefObject } from 'react';
import { messageKind } from '../../chat/message-text';
import { setNextVoiceNoteResolver } from '../../chat/voice/player';
import type { Message } from '../../foundation/schemas';

export function useNextVoiceNote(groupId: number, messagesRef: RefObject<readonly Message[]>): void {
  useEffect(() => {
    setNextVoiceNoteResolver((gid, messageId) => {
      if (gid !== groupId) return null;
      const list = messagesRef.current;
      const at = list.findIndex((m) => m.id === messageId);
      const next = at >= 0 ? list[at + 1] : undefined;
      return next && messageKind(next) === 'audio' ? next : null;
    });
    return () => setNextVoiceNoteResolver(null);
  }, [groupId, messagesRef]);
}
