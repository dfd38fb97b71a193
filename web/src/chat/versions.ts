// Per-message versions, so that an answer or a rollback that arrives after a
// newer change to the same message (a realtime event, another mutation) is
// not applied over it. A local deletion beats everything. Lives for the page;
// ids are the service's, so nothing here belongs to one account.

const versions = new Map<number, number>();
const deleted = new Set<number>();

/** The message's next version: the previous one (or 0) plus 1. */
export function bumpMessageVersion(messageId: number): number {
  const next = (versions.get(messageId) ?? 0) + 1;
  versions.set(messageId, next);
  return next;
}

export function messageVersion(messageId: number): number {
  return versions.get(messageId) ?? 0;
}

export function markDeletedLocally(messageId: number): void {
  deleted.add(messageId);
  bumpMessageVersion(messageId);
}

export function isDeletedLocally(messageId: number): boolean {
  return deleted.has(messageId);
}

/** True when nothing touched the message since `version` was taken and it was not deleted here. */
export function unchangedSince(messageId: number, version: number): boolean {
  return !deleted.has(messageId) && messageVersion(messageId) === version;
}
