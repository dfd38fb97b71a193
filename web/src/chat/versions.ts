// Per-message versions, so that an answer or a rollback that arrives after a
// newer change to the same message (a realtime event, another mutation) is
// not applied over it. A local deletion beats everything. Lives for the page;
// ids are the service's, so nothing here belongs to one account.
import { createVersionRegistry } from '../foundation/version-registry';

const messages = createVersionRegistry();

/** The message's next version: the previous one (or 0) plus 1. */
export const bumpMessageVersion = (messageId: number): number => messages.bump(messageId);

export const messageVersion = (messageId: number): number => messages.current(messageId);

export const markDeletedLocally = (messageId: number): void => messages.markDeleted(messageId);

export const isDeletedLocally = (messageId: number): boolean => messages.isDeleted(messageId);

/** True when nothing touched the message since `version` was taken and it was not deleted here. */
export const unchangedSince = (messageId: number, version: number): boolean => messages.unchangedSince(messageId, version);
