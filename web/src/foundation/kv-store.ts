// Values that local storage cannot hold (files, blobs), in IndexedDB. No
// operation ever rejects: a read that fails finds nothing, and a write that
// fails resolves false so that its caller can keep the value another way.
const DATABASE = 'brindlemoor';
const VERSION = 1;
const STORE = 'kv';

let opening: Promise<IDBDatabase> | null = null;

/** Opened once per page; a failed opening stays failed for the page's life. */
function database(): Promise<IDBDatabase> {
  opening ??= new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(DATABASE, VERSION);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  return opening;
}

async function read(key: string): Promise<unknown> {
  const db = await database();
  return new Promise((resolve, reject) => {
    const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(key);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Settles when the transaction commits: a request can succeed and its transaction still abort (a full disk). */
async function write(change: (store: IDBObjectStore) => IDBRequest): Promise<void> {
  const db = await database();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(STORE, 'readwrite');
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error);
    transaction.onerror = () => reject(transaction.error);
    change(transaction.objectStore(STORE));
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
// asked after a write is not overtaken by it.
let last: Promise<unknown> = Promise.resolve();

function inOrder<T>(work: () => Promise<T>): Promise<T> {
  const run = last.then(work, work);
  last = run.catch(() => undefined);
  return run;
}

export const kvStore = {
  /** The stored value, or undefined when there is none or it cannot be read. */
  async get(key: string): Promise<unknown> {
    try {
      return revived(await inOrder(() => read(key)));
    } catch {
      return undefined;
    }
  },
  /** True once the value is stored; false when it could not be. */
  async set(key: string, value: unknown): Promise<boolean> {
    const bytes = storable(value);
    bytes.catch(() => {});
    try {
      await inOrder(async () => {
        const stored = await bytes;
        await write((store) => store.put(stored, key));
      });
      return true;
    } catch {
      return false;
    }
  },
  /** True once the key is gone; false when the removal failed. */
  async del(key: string): Promise<boolean> {
    try {
      await inOrder(() => write((store) => store.delete(key)));
      return true;
    } catch {
      return false;
    }
  },
};
