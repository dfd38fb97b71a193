// The outbox of each account, kept in the key-value store under its address,
// so that what was still waiting when the program closed comes back after a
// restart, marked as not sent, and is sent again only when the member says so.
import type { KvRead } from '../../foundation/kv-store';
import type { ReplyTo } from '../../foundation/schemas';
import type { Generation } from './generation';
import type { OutboxList } from './store';
import type { OutboxItem, OutboxKind } from './types';

export const OUTBOX_PREFIX = 'outbox:';
export const PERSIST_DEBOUNCE_MS = 300;
/** A stored list that could not be read, or written, is tried again after this, twice as long each time up to a limit. */
export const STORE_RETRY_MS = 1000;
export const STORE_RETRY_MAX_MS = 30_000;
/** What was waiting comes back with this after a restart, and after an expired session is signed in again. */
export const NOT_SENT_TEXT = 'Not sent — Brindlemoor closed or you were signed out before it went. Retry to send it.';

export function outboxKey(email: string): string {
  return OUTBOX_PREFIX + email.toLowerCase();
}

/** What the outbox needs of the key-value store: its operations settle in the order they were asked for. */
export interface OutboxKv {
  read(key: string): Promise<KvRead>;
  set(key: string, value: unknown): Promise<boolean>;
  del(key: string): Promise<boolean>;
}

type StoredItem = Pick<OutboxItem, 'id' | 'groupId' | 'kind' | 'status' | 'replyTo'> &
  Partial<Pick<OutboxItem, 'content' | 'file' | 'caption' | 'durationMs' | 'waveform' | DeliveryField>>;

/** What a delivery check after a restart needs to tell the item's message by. */
type DeliveryField = 'queuedAt' | 'afterId' | 'mediaPath' | 'unanswered';
const DELIVERY_FIELDS: readonly DeliveryField[] = ['queuedAt', 'afterId', 'mediaPath', 'unanswered'];

function deliveryFields(item: Partial<Record<DeliveryField, unknown>>): Partial<Pick<OutboxItem, DeliveryField>> {
  const kept: Record<string, unknown> = {};
  for (const name of DELIVERY_FIELDS) if (item[name] !== undefined) kept[name] = item[name];
  return kept;
}

/** Only what a restart needs; the preview address, progress and error are made again. */
function reduce(item: OutboxItem): StoredItem {
  const { id, groupId, kind, status, replyTo } = item;
  const known = deliveryFields(item);
  if (kind === 'text') return { id, groupId, kind, content: item.content, status, replyTo, ...known };
  if (kind === 'audio') {
    return { id, groupId, kind, file: item.file, durationMs: item.durationMs, waveform: item.waveform, status, replyTo, ...known };
  }
  return { id, groupId, kind, file: item.file, caption: item.caption, status, replyTo, ...known };
}

/** Whether two lists store alike: the fields kept are plain values, or the same file, reply and waveform. */
function storeAlike(a: readonly StoredItem[], b: readonly StoredItem[] | null): boolean {
  if (b === null || a.length !== b.length) return false;
  return a.every((item, index) => {
    const other = b[index] as Record<string, unknown>;
    const fields = Object.entries(item);
    return fields.length === Object.keys(other).length && fields.every(([name, value]) => other[name] === value);
  });
}

const KINDS: readonly OutboxKind[] = ['text', 'image', 'video', 'audio'];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The stored item's delivery fields, each only when it has its type. */
function revivedDeliveryFields(value: Record<string, unknown>): Partial<Pick<OutboxItem, DeliveryField>> {
  return {
    ...(typeof value.queuedAt === 'number' ? { queuedAt: value.queuedAt } : {}),
    ...(typeof value.afterId === 'number' ? { afterId: value.afterId } : {}),
    ...(typeof value.mediaPath === 'string' ? { mediaPath: value.mediaPath } : {}),
    ...(value.unanswered === true ? { unanswered: true } : {}),
  };
}

/**
 * A stored item brought back as failed; null for anything that is not a whole
 * item. One whose request was out (it was sending, or went unanswered before)
 * comes back as sending, to be looked for at the service first, when it says
 * when it was made; one stored before items said so cannot be looked for.
 */
function revive(value: unknown): OutboxItem | null {
  if (!isRecord(value) || typeof value.id !== 'string' || typeof value.groupId !== 'number') return null;
  const kind = value.kind as OutboxKind;
  if (!KINDS.includes(kind)) return null;
  const known = revivedDeliveryFields(value);
  const lookFor = known.queuedAt !== undefined && (value.status === 'sending' || known.unanswered === true);
  const base: OutboxItem = {
    id: value.id,
    groupId: value.groupId,
    kind,
    ...known,
    ...(lookFor ? { status: 'sending', unanswered: true } : { status: 'error', error: NOT_SENT_TEXT }),
    ...(isRecord(value.replyTo) ? { replyTo: value.replyTo as ReplyTo } : {}),
  };
  if (kind === 'text') return typeof value.content === 'string' ? { ...base, content: value.content } : null;
  if (!(value.file instanceof Blob)) return null;
  const media = { ...base, file: value.file, previewUrl: URL.createObjectURL(value.file), progress: null };
  if (kind === 'audio') {
    return {
      ...media,
      durationMs: typeof value.durationMs === 'number' ? value.durationMs : 0,
      waveform: Array.isArray(value.waveform) ? (value.waveform as number[]) : [],
    };
  }
  return typeof value.caption === 'string' ? { ...media, caption: value.caption } : media;
}

export interface Persistence {
  /**
   * Writes the list 300 ms after the last change to what is stored, if the same
   * account is still signed in then. An upload's progress is not stored: were it
   * to put the write off, a photo whose upload reports progress all the time
   * would not be stored until it had gone, and be lost if the program ended first.
   */
  persist(): void;
  /**
   * Writes the list now instead of after the debounce, and settles once the
   * store holds it (or failed to): before the shell hears that nothing is on
   * its way, so that a quit at that moment cannot leave a delivered message
   * in the stored list, to be offered again at the next start.
   */
  flush(): Promise<void>;
  /** Changes the list without writing it. */
  quietly(change: () => void): void;
  /**
   * The account is changing. The list as it stands is written for the account
   * that leaves at once, unless it is being logged out or its stored list was
   * never read (writing then would lose what is stored): a session that merely
   * expired keeps its unsent messages for the next sign-in.
   */
  switchAccount(next: string | null): void;
  /**
   * Brings the account's stored list back. One that cannot be read now (the
   * store is slow or failing) is never written over: nothing is written for the
   * account until a later attempt has read it.
   */
  restore(email: string): Promise<void>;
  /**
   * "Log out": the account's unsent messages leave this computer with it. Call
   * it with the address being logged out, before or after the session is
   * cleared; a sign-out that the service forced (an expired session) keeps them.
   */
  discard(email: string | null): Promise<void>;
}

/**
 * `lookFor` is given the restored items whose request was out, to be looked
 * for at the service before they are shown as not sent.
 */
export function createPersistence(
  kv: OutboxKv,
  list: OutboxList,
  generation: Generation,
  lookFor: (ids: readonly string[]) => void,
): Persistence {
  // The signed-in address (lower case) or null.
  let signedIn: string | null = null;
  // The address whose stored list has been read into the list.
  let readFor: string | null = null;
  // Set while the list is reset or restored: those changes are not written.
  let quiet = false;
  // The address being logged out: nothing more is written for it.
  let discarding: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  // What the signed-in account's stored list holds, or is about to hold once the timer fires.
  let planned: readonly StoredItem[] | null = null;
  // The next read of a stored list that could not be read, or the next write of one that could
  // not be written (only a list that was read is written).
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  // A write that failed is tried again after this.
  let writeRetryMs = STORE_RETRY_MS;
  // The newest write or removal of a stored list; the key-value store runs them
  // in order, so when it settles every earlier one has too.
  let writing: Promise<unknown> = Promise.resolve();

  function write(email: string, items: readonly OutboxItem[]): void {
    const done = items.length === 0 ? kv.del(outboxKey(email)) : kv.set(outboxKey(email), items.map(reduce));
    writing = done;
    void done.then((stored) => {
      // Another write came since, or another account: this one is not wanted any more.
      if (writing !== done || writableFor() !== email) return;
      if (stored) {
        writeRetryMs = STORE_RETRY_MS;
        return;
      }
      // Not stored (the store failed or ran out of time): the list is written again a while later.
      planned = null;
      cancelRetry();
      retryTimer = setTimeout(() => {
        retryTimer = null;
        persist();
      }, writeRetryMs);
      writeRetryMs = Math.min(writeRetryMs * 2, STORE_RETRY_MAX_MS);
    });
  }

  function cancelRetry(): void {
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
  }

  function cancelTimer(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  /** The signed-in address when the list may be written for it now. */
  function writableFor(): string | null {
    const email = signedIn;
    return email !== null && !quiet && readFor === email && discarding !== email ? email : null;
  }

  function persist(): void {
    const email = writableFor();
    if (email === null) return;
    const stored = list.get().map(reduce);
    if (storeAlike(stored, planned)) return;
    planned = stored;
    cancelTimer();
    timer = setTimeout(() => {
      timer = null;
      if (signedIn === email && discarding !== email) write(email, list.get());
    }, PERSIST_DEBOUNCE_MS);
  }

  function quietly(change: () => void): void {
    quiet = true;
    try {
      change();
    } finally {
      quiet = false;
    }
  }

  async function restore(email: string, retryMs = STORE_RETRY_MS): Promise<void> {
    const fence = generation.current();
    const stored = await kv.read(outboxKey(email));
    if (signedIn !== email || generation.current() !== fence) return;
    if (!stored.ok) {
      retryTimer = setTimeout(() => {
        retryTimer = null;
        if (signedIn === email && generation.current() === fence) {
          void restore(email, Math.min(retryMs * 2, STORE_RETRY_MAX_MS));
        }
      }, retryMs);
      return;
    }
    readFor = email;
    const present = new Set(list.get().map((item) => item.id));
    const restored = (Array.isArray(stored.value) ? stored.value : [])
      .map(revive)
      .filter((item): item is OutboxItem => item !== null && !present.has(item.id));
    if (restored.length > 0) quietly(() => list.set([...restored, ...list.get()]));
    persist();
    const unanswered = restored.filter((item) => item.status === 'sending').map((item) => item.id);
    if (unanswered.length > 0) lookFor(unanswered);
  }

  return {
    persist,
    async flush() {
      const email = writableFor();
      if (email !== null) {
        cancelTimer();
        planned = list.get().map(reduce);
        write(email, list.get());
      }
      await writing;
    },
    quietly,
    switchAccount(next) {
      const previous = signedIn;
      cancelTimer();
      cancelRetry();
      writeRetryMs = STORE_RETRY_MS;
      if (previous !== null && readFor === previous && discarding !== previous) write(previous, list.get());
      signedIn = next;
      readFor = null;
      planned = null;
      if (next !== null) discarding = null;
    },
    restore: (email) => restore(email),
    async discard(email) {
      if (!email) return;
      const key = email.toLowerCase();
      discarding = key;
      if (signedIn === key) cancelTimer();
      const removed = kv.del(outboxKey(key));
      writing = removed;
      await removed;
    },
  };
}
