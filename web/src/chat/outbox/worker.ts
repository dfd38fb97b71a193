// One worker per group uploads its media items and posts them strictly one
// after another in list order; groups run side by side.
import { errorMessage } from '../../foundation/api-error';
import { toast } from '../../foundation/toast';
import { uploadFile } from '../../foundation/uploads';
import { createMessage, type MessageBody } from '../api';
import { checkVideoCodecs, imageUploadSize, probeVideo, VideoFormatError } from '../video';
import { outboxGeneration, runningWorkers, uploadSignal } from './generation';
import { recordSentMessage } from './record';
import { dropOutboxItem, findOutboxItem, getOutbox, patchOutboxItem } from './store';
import type { OutboxItem } from './types';

function abortError(): DOMException {
  return new DOMException('Aborted', 'AbortError');
}

function fileName(item: OutboxItem): string {
  const name = (item.file as File | undefined)?.name;
  return typeof name === 'string' && name !== '' ? name : 'This video';
}

/** Uploads the item's files and gives the body of its message. */
export async function buildMessageBody(
  item: OutboxItem,
  signal: AbortSignal,
  stillWanted: () => boolean,
  onProgress: (fraction: number) => void,
): Promise<MessageBody> {
  const file = item.file!;
  const reply_to_id = item.replyTo?.id;
  if (item.kind === 'audio') {
    const url = await uploadFile(file, { resize: false, signal, onProgress });
    return { type: 'audio', media: { url, duration_ms: item.durationMs, waveform: item.waveform }, reply_to_id };
  }
  if (item.kind === 'video') {
    await checkVideoCodecs(file);
    const probe = await probeVideo(file);
    const thumbnail = probe.poster ? await uploadFile(probe.poster, { resize: false, signal }) : undefined;
    if (!stillWanted()) throw abortError();
    const url = await uploadFile(file, { resize: false, signal, onProgress });
    return {
      type: 'video',
      content: item.caption,
      media: { url, thumbnail, duration_ms: probe.durationMs, width: probe.width, height: probe.height },
      reply_to_id,
    };
  }
  const size = await imageUploadSize(file);
  const url = await uploadFile(file, { signal, onProgress });
  return {
    type: 'image',
    content: item.caption,
    media: { url, width: size?.width, height: size?.height },
    reply_to_id,
  };
}

function nextQueued(groupId: number): OutboxItem | undefined {
  return getOutbox().find((item) => item.groupId === groupId && item.kind !== 'text' && item.status === 'queued');
}

export async function runGroupWorker(groupId: number): Promise<void> {
  if (runningWorkers.has(groupId)) return;
  runningWorkers.add(groupId);
  const generation = outboxGeneration();
  const signal = uploadSignal();
  try {
    for (;;) {
      if (outboxGeneration() !== generation) return;
      const item = nextQueued(groupId);
      if (!item) return;
      const stillWanted = () => outboxGeneration() === generation && findOutboxItem(item.id) !== undefined;
      try {
        patchOutboxItem(item.id, { status: 'uploading', error: undefined, progress: null });
        const body = await buildMessageBody(item, signal, stillWanted, (progress) => {
          if (stillWanted()) patchOutboxItem(item.id, { progress });
        });
        // Removed while it uploaded: the upload ran to its end, nothing is posted.
        if (!stillWanted()) continue;
        patchOutboxItem(item.id, { status: 'sending' });
        const message = await createMessage(groupId, body);
        if (outboxGeneration() !== generation) return;
        recordSentMessage(groupId, message);
        dropOutboxItem(item.id);
      } catch (error) {
        if (!stillWanted()) continue;
        if (error instanceof VideoFormatError) {
          dropOutboxItem(item.id);
          toast.error(`${fileName(item)}: ${error.message}`);
        } else {
          patchOutboxItem(item.id, { status: 'error', error: errorMessage(error) });
        }
      }
    }
  } finally {
    if (outboxGeneration() === generation) runningWorkers.delete(groupId);
  }
}
