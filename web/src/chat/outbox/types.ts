// What the outbox holds: one outgoing chat message on its way to the service.
import type { Message, ReplyTo } from '../../foundation/schemas';
import type { UploadOptions } from '../../foundation/uploads';
import type { MessageBody } from '../api';
import type { DeliveryLookup } from './delivered';

/** "queued": media waiting for its group's worker; "sending": the message request is out; "error": waits for the member. */
export type OutboxStatus = 'queued' | 'uploading' | 'sending' | 'error';
export type OutboxKind = 'text' | 'image' | 'video' | 'audio';

export interface OutboxItem {
  id: string;
  groupId: number;
  kind: OutboxKind;
  status: OutboxStatus;
  /** The member-facing failure while the status is "error". */
  error?: string;
  /** The quoted message as it was when the reply was written. */
  replyTo?: ReplyTo;
  /** Text items: the text with its mention markup. */
  content?: string;
  /** Media items: the picked or recorded file. */
  file?: Blob;
  /** Media items: an object address of the file for the bubble, revoked when the item leaves. */
  previewUrl?: string;
  /** Media items: the uploaded fraction, or null while nothing has been reported. */
  progress?: number | null;
  /** Pictures and videos: the text sent with the first file of a batch. */
  caption?: string;
  durationMs?: number;
  waveform?: number[];
  /** When the item was made, by this computer's clock (ms since 1970). */
  queuedAt?: number;
  /** The id of the group's newest message this computer knew of when the item was made. */
  afterId?: number;
  /** Media items: the uploaded file's path, once the message request carries it. */
  mediaPath?: string;
  /**
   * The message request went out and no answer was taken (a dropped connection,
   * a quit, an ended session): the service may hold it, and is asked before the
   * item is sent again.
   */
  unanswered?: boolean;
}

/** What a quit confirmation is asked for. */
export type QuitReason = 'quit' | 'update';

/** What the outbox needs of the service: the message request, the file upload, and what a delivery check asks. */
export interface OutboxApi extends DeliveryLookup {
  createMessage(groupId: number, body: MessageBody): Promise<Message>;
  uploadFile(file: Blob, options?: UploadOptions): Promise<string>;
}
