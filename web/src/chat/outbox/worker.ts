// One worker per group uploads its media items and posts them strictly one
// after another in list order; groups run side by side.
import { errorMessage } from '../../foundation/api-error';
import { toast } from '../../foundation/toast';
import type { MessageBody } from '../api';
import { checkVideoCodecs, imageUploadSize, probeVideo, VideoFormatError } from '../video';
import { mayHaveBeenStored } from './delivered';
import type { Delivery } from './delivery';
import type { Generation } from './generation';
import type { OutboxList } from './store';
import type { OutboxApi, OutboxItem } from './types';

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
  uploadFile: OutboxApi['uploadFile'],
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

/** The function that starts a group's worker, unless it is running already. */
export function createGroupWorkers(list: OutboxList, generation: Generation, api: OutboxApi, delivery: Delivery) {
  function nextQueued(groupId: number): OutboxItem | undefined {
    return list.get().find((item) => item.groupId === groupId && item.kind !== 'text' && item.status === 'queued');
  }

  return async function runGroupWorker(groupId: number): Promise<void> {
    const { runningWorkers } = generation;
    if (runningWorkers.has(groupId)) return;
    runningWorkers.add(groupId);
    const fence = generation.current();
    const signal = generation.uploadSignal();
    try {
      for (;;) {
        if (generation.current() !== fence) return;
        const item = nextQueued(groupId);
        if (!item) return;
        const stillWanted = () => generation.current() === fence && list.find(item.id) !== undefined;
        // Set once the message request is out: a failure after it may come after the service stored it.
        let posted = false;
        try {
          list.patch(item.id, { status: 'uploading', error: undefined, progress: null });
          const body = await buildMessageBody(item, api.uploadFile, signal, stillWanted, (progress) => {
            if (stillWanted()) list.patch(item.id, { progress });
          });
          // Removed while it uploaded: the upload ran to its end, nothing is posted.
          if (!stillWanted()) continue;
          list.patch(item.id, { status: 'sending', ...(body.media ? { mediaPath: body.media.url } : {}) });
          posted = true;
          const message = await api.createMessage(groupId, body);
          if (generation.current() !== fence) return;
          delivery.delivered(item, message);
        } catch (error) {
          if (!stillWanted()) continue;
          if (posted && mayHaveBeenStored(error)) {
            await delivery.settleUnanswered([item.id], errorMessage(error));
          } else if (error instanceof VideoFormatError) {
            list.drop(item.id);
            toast.error(`${fileName(item)}: ${error.message}`);
          } else {
            list.patch(item.id, { status: 'error', error: errorMessage(error) });
          }
        }
      }
    } finally {
      if (generation.current() === fence) runningWorkers.delete(groupId);
    }
  };
}
