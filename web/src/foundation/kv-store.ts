// Values that local storage cannot hold (files, blobs), in IndexedDB. No
// operation ever rejects: a read that fails finds nothing, and a write that
// fails resolves false so that its caller can keep the value another way.
// No operation ever hangs either: one that cannot start or finish in its time
// counts as failed, and the next one is not held behind it.
const DATABASE = 'brindlemoor';
const VERSION = 1;
const STORE = 'kv';

/**
 * How long an operation may wait for its transaction to start. What stalls
 * the store is a wait of this kind: behind a transaction that never ends.
 */
export const KV_START_MS = 5000;
/**
 * How long it may take in all. A large value takes a while once started:
 * 100 MB took up to 14 s to write and 11 s to read on a loaded machine.
 */
export const KV_FINISH_MS = 120_000;

let opening: Promise<IDBDatabase> | null = null;
// The transactions not yet committed or aborted, so that leaving the page can end them.
const live = new Set<IDBTransaction>();

/**
 * Opened once and reused; a failed opening stays failed until the connection
 * is let go. The browser may close the connection itself (its storage process
 * restarted, the site's data cleared): every transaction on it would fail from
 * then on, so the next operation opens a new one. Another page that deletes or
 * upgrades the database is let through the same way.
 */
function database(): Promise<IDBDatabase> {
  if (opening) return opening;
  const current = new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onclose = () => forget(current);
      db.onversionchange = () => {
        forget(current);
        db.close();
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error);
  });
  opening = current;
  return current;
}

/** The next operation opens afresh, unless a newer connection took this one's place already. */
function forget(connection: Promise<IDBDatabase>): void {
  if (opening === connection) opening = null;
}

/**
 * Forgets the connection, so that the next operation opens a fresh one. A
 * page that goes into the back/forward cache keeps its live transactions
 * frozen there, and every later transaction on the store, from the next page
 * too, would wait behind them for ever: those are aborted first (closing
 * alone waits for them).
 */
function letGo(abortLive: boolean): void {
  if (abortLive) {
    for (const transaction of live) {
      try {
        transaction.abort();
      } catch {
        // Already finishing: there is nothing left to end.
      }
    }
  }
  const previous = opening;
  opening = null;
  previous?.then(
    (db) => db.close(),
    () => {},
  );
}

if (typeof window !== 'undefined') {
  // Only a page kept for going back has transactions that would stay frozen;
  // one that is unloaded may still let its last write commit.
  window.addEventListener('pagehide', (event) => letGo(event.persisted));
}

const TICK_MS = 250;

/**
 * Calls `then` once the page has had `ms` of its own time, counted in ticks.
 * The page's thread may be held for seconds (a large picture being scaled, a
 * loaded machine), and what the store answered meanwhile waits behind the
 * late tick: a late last tick is given one more, so that the answer counts
 * and a slow page is not taken for a stalled store.
 */
function afterPageTime(ms: number, then: () => void): () => void {
  let ticks = Math.ceil(ms / TICK_MS);
  let last = performance.now();
  let spared = false;
  const tick = () => {
    const now = performance.now();
    const late = now - last > 2 * TICK_MS;
    last = now;
    if (ticks > 1) ticks -= 1;
    else if (late && !spared) spared = true;
    else {
      then();
      return;
    }
    timer = setTimeout(tick, TICK_MS);
  };
  let timer = setTimeout(tick, TICK_MS);
  return () => clearTimeout(timer);
}

/** One operation's deadlines, which end it as failed when they pass. */
interface Attempt {
  expired: boolean;
  /** Starts the time the transaction has to start in. */
  waitForStart(): void;
  started(): void;
}

/**
 * A transaction on the store. A connection that the browser has closed, whose
 * close event has not come yet, refuses it: that one is forgotten and the
 * transaction begun on a new connection.
 */
async function begin(mode: IDBTransactionMode, attempt: Attempt): Promise<IDBTransaction> {
  for (let tries = 0; ; tries += 1) {
    const connection = database();
    const db = await connection;
    if (attempt.expired) throw new Error('The key-value operation ran out of time.');
    try {
      return db.transaction(STORE, mode);
    } catch (error) {
      if (tries > 0 || (error as { name?: unknown }).name !== 'InvalidStateError') throw error;
      forget(connection);
    }
  }
}

/**
 * One transaction with one request on `key`; settles with the request's
 * result once the transaction commits (a request can succeed and its
 * transaction still abort, on a full disk). Nothing is started once the
 * attempt has expired.
 */
async function transact(
  mode: IDBTransactionMode,
  key: string,
  request: (store: IDBObjectStore) => IDBRequest,
  attempt: Attempt,
): Promise<unknown> {
  const transaction = await begin(mode, attempt);
  return new Promise((resolve, reject) => {
    live.add(transaction);
    const store = transaction.objectStore(STORE);
    // Answered as soon as the transaction has started; the request itself may take longer.
    store.count(key).onsuccess = () => attempt.started();
    const asked = request(store);
    transaction.oncomplete = () => {
      live.delete(transaction);
      resolve(asked.result);
    };
    transaction.onabort = () => {
      live.delete(transaction);
      reject(transaction.error ?? new Error('The key-value transaction was aborted.'));
    };
  });
}

/**
 * The work, or a failure once one of its deadlines has passed. A timed-out
 * operation's transaction is aborted and the connection let go, so that what
 * follows starts afresh instead of waiting behind it.
 */
function bounded<T>(work: (attempt: Attempt) => Promise<T>): Promise<T> {
  let fail: (error: Error) => void = () => {};
  const late = new Promise<never>((_, reject) => {
    fail = reject;
  });
  let stopWaiting = () => {};
  const expire = () => {
    if (attempt.expired) return;
    attempt.expired = true;
    letGo(true);
    fail(new Error('The key-value operation ran out of time.'));
  };
  const attempt: Attempt = {
    expired: false,
    waitForStart() {
      stopWaiting = afterPageTime(KV_START_MS, expire);
    },
    started() {
      stopWaiting();
    },
  };
  const finishTimer = setTimeout(expire, KV_FINISH_MS);
  return Promise.race([work(attempt), late]).finally(() => {
    stopWaiting();
    clearTimeout(finishTimer);
  });
}

/**
 * Blobs are stored as their bytes. WebKit keeps a stored blob in a file of its
 * own, and after a restart the blob read back may never give its bytes (or lose
 * them once the record is written again), so a restored photo could no longer
 * be uploaded; bytes are kept inside the record itself.
 */
const BLOB_MARK = '__storedBlob';

interface StoredBlob {
  [BLOB_MARK]: true;
  bytes: ArrayBuffer;
  type: string;
  name?: string;
  lastModified?: number;
}

function isStoredBlob(value: object): value is StoredBlob {
  // Told by its tag: a buffer cloned by the database may come from another realm.
  return (value as Record<string, unknown>)[BLOB_MARK] === true &&
    Object.prototype.toString.call((value as StoredBlob).bytes) === '[object ArrayBuffer]';
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype;
}

/** The value with every blob (in arrays and plain objects) replaced by its bytes. */
async function storable(value: unknown, depth = 0): Promise<unknown> {
  if (value instanceof Blob) {
    const stored: StoredBlob = { [BLOB_MARK]: true, bytes: await value.arrayBuffer(), type: value.type };
    if (value instanceof File) Object.assign(stored, { name: value.name, lastModified: value.lastModified });
    return stored;
  }
  if (depth >= 4) return value;
  if (Array.isArray(value)) return Promise.all(value.map((entry) => storable(entry, depth + 1)));
  if (!isPlainObject(value)) return value;
  const entries = await Promise.all(Object.entries(value).map(async ([name, entry]) => [name, await storable(entry, depth + 1)] as const));
  return Object.fromEntries(entries);
}

/** The stored value with its blobs made again from their bytes. */
function revived(value: unknown, depth = 0): unknown {
  if (depth > 4 || typeof value !== 'object' || value === null) return value;
  if (Array.isArray(value)) return value.map((entry) => revived(entry, depth + 1));
  if (!isPlainObject(value)) return value;
  if (isStoredBlob(value)) {
    return value.name === undefined
      ? new Blob([value.bytes], { type: value.type })
      : new File([value.bytes], value.name, { type: value.type, lastModified: value.lastModified });
  }
  return Object.fromEntries(Object.entries(value).map(([name, entry]) => [name, revived(entry, depth + 1)]));
}

// Reading a blob's bytes takes a while before a write starts: the operations
// run one after another in the order they were asked for, so that a removal
// asked after a write is not overtaken by it. Each one is bounded, so none
// holds those behind it for longer than its time.
let last: Promise<unknown> = Promise.resolve();

function inOrder<T>(work: () => Promise<T>): Promise<T> {
  const run = last.then(work, work);
  last = run.catch(() => undefined);
  return run;
}

/** A read that tells a key with nothing stored from one that could not be read. */
export type KvRead = { ok: true; value: unknown } | { ok: false };

export const kvStore = {
  /** The stored value (undefined when there is none), or not ok when it could not be read. */
  async read(key: string): Promise<KvRead> {
    try {
      const value = await inOrder(() =>
        bounded((attempt) => {
          attempt.waitForStart();
          return transact('readonly', key, (store) => store.get(key), attempt);
        }),
      );
      return { ok: true, value: revived(value) };
    } catch {
      return { ok: false };
    }
  },
  /** The stored value, or undefined when there is none or it cannot be read. */
  async get(key: string): Promise<unknown> {
    const result = await kvStore.read(key);
    return result.ok ? result.value : undefined;
  },
  /** True once the value is stored; false when it could not be. */
  async set(key: string, value: unknown): Promise<boolean> {
    const bytes = storable(value);
    bytes.catch(() => {});
    try {
      await inOrder(() =>
        bounded(async (attempt) => {
          // A large file's bytes take a while to read: the wait to start begins after.
          const stored = await bytes;
          attempt.waitForStart();
          return transact('readwrite', key, (store) => store.put(stored, key), attempt);
        }),
      );
      return true;
    } catch {
      return false;
    }
  },
  /** True once the key is gone; false when the removal failed. */
  async del(key: string): Promise<boolean> {
    try {
      await inOrder(() =>
        bounded((attempt) => {
          attempt.waitForStart();
          return transact('readwrite', key, (store) => store.delete(key), attempt);
        }),
      );
      return true;
    } catch {
      return false;
    }
  },
};
