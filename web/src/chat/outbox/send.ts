// The outbox's operations: every chat message the member sends goes through
// here. Texts go out at once; media wait for their group's worker.
import { errorMessage } from '../../foundation/api-error';
import type { ReplyTo } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { isImageFile, isSupportedVideo, MAX_VIDEO_BYTES } from '../video';
import { mayHaveBeenStored } from './delivered';
import type { Delivery } from './delivery';
import type { Generation } from './generation';
import type { OutboxList } from './store';
import type { OutboxApi, OutboxItem } from './types';

export const SENDS_PAUSED_TEXT = 'Brindlemoor is restarting to update — your message is saved as a draft.';

export class SendsPausedError extends Error {
  override readonly name = 'SendsPausedError';

  constructor() {
    super(SENDS_PAUSED_TEXT);
  }
}

export interface VoiceNote {
  file: Blob;
  durationMs: number;
  waveform: number[];
}

export interface Sending {
  sendText(groupId: number, content: string, replyTo?: ReplyTo): void;
  /** Queues the pictures and supported videos among the files; says why a video is refused. Returns how many were queued. */
  enqueueFiles(groupId: number, files: Iterable<File> | ArrayLike<File>, caption?: string, replyTo?: ReplyTo): number;
  enqueueVoice(groupId: number, note: VoiceNote, replyTo?: ReplyTo): void;
  /** Sends a failed item again. */
  retry(id: string): void;
  /** Takes the item out; a message request already out is still posted and recorded. */
  remove(id: string): void;
  /** While frozen (an update is about to restart the program) nothing new is sent. */
  freeze(frozen: boolean): void;
}

/** What a later delivery check tells the item's message by: when it was made, and what came before it. */
function stamp(api: OutboxApi, groupId: number): Pick<OutboxItem, 'queuedAt' | 'afterId'> {
  const afterId = api.newestKnownId(groupId);
  return afterId === null ? { queuedAt: Date.now() } : { queuedAt: Date.now(), afterId };
}

export function createSending(
  list: OutboxList,
  generation: Generation,
  api: OutboxApi,
  runGroupWorker: (groupId: number) => Promise<void>,
  delivery: Delivery,
): Sending {
  let frozen = false;

  function mediaItem(groupId: number, kind: OutboxItem['kind'], file: Blob): OutboxItem {
    const preview = URL.createObjectURL(file);
    return { id: crypto.randomUUID(), groupId, kind, status: 'queued', file, previewUrl: preview, progress: null, ...stamp(api, groupId) };
  }

  function refuseWhileFrozen(): void {
    if (frozen) throw new SendsPausedError();
  }

  async function sendTextItem(item: OutboxItem): Promise<void> {
    const fence = generation.current();
    try {
      const message = await api.createMessage(item.groupId, {
        type: 'text',
        content: item.content,
        reply_to_id: item.replyTo?.id,
      });
      if (generation.current() !== fence) return;
      delivery.delivered(item, message);
    } catch (error) {
      if (generation.current() !== fence) return;
      // The connection may have dropped after the service stored it.
      if (mayHaveBeenStored(error)) await delivery.settleUnanswered([item.id], errorMessage(error));
      else list.patch(item.id, { status: 'error', error: errorMessage(error) });
    }
  }

  /** Sends the failed item anew; a request that went out before is not looked for any more. */
  function sendAgain(item: OutboxItem): void {
    if (item.kind === 'text') {
      list.patch(item.id, { status: 'sending', error: undefined, unanswered: undefined });
      void sendTextItem(list.find(item.id)!);
      return;
    }
    list.patch(item.id, { status: 'queued', error: undefined, unanswered: undefined, mediaPath: undefined });
    void runGroupWorker(item.groupId);
  }

  /** An item whose earlier request may have reached the service is sent again only when the service does not hold it. */
  async function retryUnanswered(item: OutboxItem): Promise<void> {
    list.patch(item.id, { status: 'sending', error: undefined });
    const outcome = (await delivery.check([item.id])).get(item.id);
    const now = list.find(item.id);
    if (!now) return;
    if (outcome === 'absent') sendAgain(now);
    else if (outcome === 'unknown') list.patch(item.id, { status: 'error', error: item.error });
  }

  return {
    sendText(groupId, content, replyTo) {
      refuseWhileFrozen();
      const item: OutboxItem = { id: crypto.randomUUID(), groupId, kind: 'text', status: 'sending', content, replyTo, ...stamp(api, groupId) };
      list.set([...list.get(), item]);
      void sendTextItem(item);
    },
    enqueueFiles(groupId, files, caption = '', replyTo) {
      refuseWhileFrozen();
      const items: OutboxItem[] = [];
      for (const file of Array.from(files)) {
        let kind: 'image' | 'video' | null = null;
        if (isImageFile(file)) kind = 'image';
        else if (isSupportedVideo(file)) {
          if (file.size <= MAX_VIDEO_BYTES) kind = 'video';
          else toast.info(`${file.name} is over 100 MB — trim or compress it first.`);
        } else if (file.type.startsWith('video/')) {
          toast.info(`${file.name}: videos need to be MP4 or MOV (H.264).`);
        }
        if (kind === null) continue;
        const item = mediaItem(groupId, kind, file);
        // Only the first file of a batch carries the caption and the reply.
        if (items.length === 0) {
          if (caption !== '') item.caption = caption;
          if (replyTo) item.replyTo = replyTo;
        }
        items.push(item);
      }
      if (items.length === 0) return 0;
      list.set([...list.get(), ...items]);
      void runGroupWorker(groupId);
      return items.length;
    },
    enqueueVoice(groupId, note, replyTo) {
      refuseWhileFrozen();
      const item: OutboxItem = {
        ...mediaItem(groupId, 'audio', note.file),
        durationMs: note.durationMs,
        waveform: note.waveform,
        ...(replyTo ? { replyTo } : {}),
      };
      list.set([...list.get(), item]);
      void runGroupWorker(groupId);
    },
    retry(id) {
      refuseWhileFrozen();
      const item = list.find(id);
      if (!item || item.status !== 'error') return;
      if (item.unanswered) void retryUnanswered(item);
      else sendAgain(item);
    },
    remove(id) {
      list.drop(id);
    },
    freeze(value) {
      frozen = value;
    },
  };
}
