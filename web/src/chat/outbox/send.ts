// The outbox's operations: every chat message the member sends goes through
// here. Texts go out at once; media wait for their group's worker.
import { errorMessage } from '../../foundation/api-error';
import type { ReplyTo } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';
import { createMessage } from '../api';
import { isImageFile, isSupportedVideo, MAX_VIDEO_BYTES } from '../video';
import { outboxGeneration } from './generation';
import { recordSentMessage } from './record';
import { dropOutboxItem, findOutboxItem, getOutbox, patchOutboxItem, setOutbox } from './store';
import type { OutboxItem } from './types';
import { runGroupWorker } from './worker';

export const SENDS_PAUSED_TEXT = 'Brindlemoor is restarting to update — your message is saved as a draft.';

export class SendsPausedError extends Error {
  override readonly name = 'SendsPausedError';

  constructor() {
    super(SENDS_PAUSED_TEXT);
  }
}

let frozen = false;

/** While frozen (an update is about to restart the program) nothing new is sent. */
export function freeze(value: boolean): void {
  frozen = value;
}

function refuseWhileFrozen(): void {
  if (frozen) throw new SendsPausedError();
}

async function sendTextItem(item: OutboxItem): Promise<void> {
  const generation = outboxGeneration();
  try {
    const message = await createMessage(item.groupId, {
      type: 'text',
      content: item.content,
      reply_to_id: item.replyTo?.id,
    });
    if (outboxGeneration() !== generation) return;
    recordSentMessage(item.groupId, message);
    dropOutboxItem(item.id);
  } catch (error) {
    if (outboxGeneration() !== generation) return;
    patchOutboxItem(item.id, { status: 'error', error: errorMessage(error) });
  }
}

export function sendText(groupId: number, content: string, replyTo?: ReplyTo): void {
  refuseWhileFrozen();
  const item: OutboxItem = { id: crypto.randomUUID(), groupId, kind: 'text', status: 'sending', content, replyTo };
  setOutbox([...getOutbox(), item]);
  void sendTextItem(item);
}

function mediaItem(groupId: number, kind: OutboxItem['kind'], file: Blob): OutboxItem {
  return { id: crypto.randomUUID(), groupId, kind, status: 'queued', file, previewUrl: URL.createObjectURL(file), progress: null };
}

/** Queues the pictures and supported videos among the files; says why a video is refused. Returns how many were queued. */
export function enqueueFiles(
  groupId: number,
  files: Iterable<File> | ArrayLike<File>,
  caption = '',
  replyTo?: ReplyTo,
): number {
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
  setOutbox([...getOutbox(), ...items]);
  void runGroupWorker(groupId);
  return items.length;
}

export interface VoiceNote {
  file: Blob;
  durationMs: number;
  waveform: number[];
}

export function enqueueVoice(groupId: number, note: VoiceNote, replyTo?: ReplyTo): void {
  refuseWhileFrozen();
  const item: OutboxItem = {
    ...mediaItem(groupId, 'audio', note.file),
    durationMs: note.durationMs,
    waveform: note.waveform,
    ...(replyTo ? { replyTo } : {}),
  };
  setOutbox([...getOutbox(), item]);
  void runGroupWorker(groupId);
}

/** Sends a failed item again. */
export function retry(id: string): void {
  refuseWhileFrozen();
  const item = findOutboxItem(id);
  if (!item || item.status !== 'error') return;
  if (item.kind === 'text') {
    patchOutboxItem(id, { status: 'sending', error: undefined });
    void sendTextItem(findOutboxItem(id)!);
    return;
  }
  patchOutboxItem(id, { status: 'queued', error: undefined });
  void runGroupWorker(item.groupId);
}

/** Takes the item out; a message request already out is still posted and recorded. */
export function remove(id: string): void {
  dropOutboxItem(id);
}
