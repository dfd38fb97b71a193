// Whether the service already holds a message whose request went out without
// an answer taken (the program quit, the session ended, the connection
// dropped after the service may have stored it). The service's messages carry
// no id of the client's, so an item is told by what it sent: the member's own
// message of the same type, with the same text, the same quoted message and,
// for media, the same uploaded file, created after the item was queued and
// newer than every message of the group this computer knew of then.
import { ApiError } from '../../foundation/api-error';
import type { Message } from '../../foundation/schemas';
import type { OutboxItem } from './types';

/**
 * How far this computer's clock may run ahead of the service's: the service
 * stamps its messages with its own time, the item was queued by this one's.
 * A clock further ahead makes a delivered message look older than its item,
 * which is then shown as not sent, as if there were no check.
 */
export const CLOCK_SKEW_MS = 5 * 60_000;

/** What the check needs of the service. */
export interface DeliveryLookup {
  /** The group's newest messages as the service holds them now. */
  newestMessages(groupId: number): Promise<readonly Message[]>;
  /** The signed-in member's user id. */
  ownUserId(): Promise<number>;
  /** The id of the group's newest message in this computer's caches, or null when none is cached. */
  newestKnownId(groupId: number): number | null;
}

/**
 * A failure after which the service may still have stored the message: no
 * answer at all, or a gateway that gave up waiting for the service.
 */
export function mayHaveBeenStored(error: unknown): boolean {
  return error instanceof ApiError && (error.isNetwork || error.status === 502 || error.status === 504);
}

/** The last segment of an uploaded file's path or address (a name the upload made up, unique to it). */
function fileName(pathOrUrl: string): string {
  const path = pathOrUrl.split(/[?#]/)[0] ?? '';
  const last = path.slice(path.lastIndexOf('/') + 1);
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

const trimmed = (text: string | null | undefined) => (text ?? '').trim();

/** Whether the message is what the item sent (the service trims the text and keeps an empty caption as none). */
export function sentAs(item: OutboxItem, message: Message, ownId: number): boolean {
  if (item.queuedAt === undefined) return false;
  const sender = message.user?.id || message.user_id;
  if (sender !== ownId || message.type !== item.kind || message.is_deleted) return false;
  if ((message.reply_to?.id ?? null) !== (item.replyTo?.id ?? null)) return false;
  const created = Date.parse(message.created_at ?? '');
  if (!Number.isFinite(created) || created < item.queuedAt - CLOCK_SKEW_MS) return false;
  if (item.afterId !== undefined && message.id <= item.afterId) return false;
  if (item.kind === 'text') return trimmed(message.content) === trimmed(item.content);
  // A media message names the file its item uploaded; an item whose upload
  // never finished was never posted.
  if (!item.mediaPath || !message.media_url || fileName(message.media_url) !== fileName(item.mediaPath)) return false;
  return item.kind === 'audio' || trimmed(message.content) === trimmed(item.caption);
}

/**
 * The items the service holds, each with the message that shows it. Each
 * message stands for one item at most, the oldest first, so that two items
 * with the same text are both found only when the service holds both; a
 * message already taken for an item delivered in this run (`accounted`)
 * stands for none.
 * Rejects when the service cannot be asked.
 */
export async function findDelivered(
  items: readonly OutboxItem[],
  lookup: DeliveryLookup,
  accounted: ReadonlySet<number> = new Set(),
): Promise<Map<string, Message>> {
  const found = new Map<string, Message>();
  const checkable = items.filter((item) => item.queuedAt !== undefined);
  if (checkable.length === 0) return found;
  const groups = [...new Set(checkable.map((item) => item.groupId))];
  const [ownId, pages] = await Promise.all([
    lookup.ownUserId(),
    Promise.all(groups.map((groupId) => lookup.newestMessages(groupId))),
  ]);
  groups.forEach((groupId, index) => {
    const candidates = [...pages[index]!].sort((a, b) => a.id - b.id);
    const taken = new Set<number>(accounted);
    for (const item of checkable) {
      if (item.groupId !== groupId) continue;
      const message = candidates.find((candidate) => !taken.has(candidate.id) && sentAs(item, candidate, ownId));
      if (!message) continue;
      taken.add(message.id);
      found.set(item.id, message);
    }
  });
  return found;
}
