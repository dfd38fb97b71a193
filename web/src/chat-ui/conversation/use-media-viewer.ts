// Opening a photo or video full size: the viewer holds every photo and video
// loaded in the conversation, starting at the one opened, and a playing voice
// note pauses for it.
import { useCallback, useState, type RefObject } from 'react';
import { pauseVoiceNote } from '../../chat/voice/player';
import type { Message } from '../../foundation/schemas';
import type { LightboxItem } from '../../foundation/ui/Lightbox';

export function useMediaViewer(messagesRef: RefObject<readonly Message[]>) {
  const [viewer, setViewer] = useState<{ items: LightboxItem[]; index: number } | null>(null);
  const openMedia = useCallback(
    (url: string) => {
      pauseVoiceNote();
      const items: LightboxItem[] = messagesRef.current
        .filter((m) => m.media_url && (m.type === 'image' || m.type === 'video') && !m.is_deleted)
        .map((m) => ({ url: m.media_url!, kind: m.type === 'video' ? 'video' : 'image' }));
      const index = Math.max(0, items.findIndex((item) => item.url === url));
      if (items.length > 0) setViewer({ items, index });
    },
    [messagesRef],
  );
  const closeMedia = useCallback(() => setViewer(null), []);
  return { viewer, openMedia, closeMedia };
}
