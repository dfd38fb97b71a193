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

/** How long a stored blob's bytes may take to read before the blob is kept as it is. */
export const COPY_WAIT_MS = 5_000;

function withinTime<T>(work: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out')), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

/**
 * The blobs of a value read from the store, copied into memory. WebKit's blob
 * of a read record points at the record's stored bytes, and writing the record
 * again (as the outbox does right after restoring it) leaves that blob
 * unreadable for the rest of the page's life, so a restored photo could no
 * longer be uploaded. A blob that cannot be read (or not in time: a read of a
 * blob whose stored bytes were lost may never settle) is kept as it is.
 */
async function inMemory(value: unknown, depth = 0): Promise<unknown> {
  if (value instanceof Blob) {
    try {
      const bytes = await withinTime(value.arrayBuffer(), COPY_WAIT_MS);
      return value instanceof File
        ? new File([bytes], value.name, { type: value.type, lastModified: value.lastModified })
        : new Blob([bytes], { type: value.type });
    } catch {
      return value;
    }
  }
  if (depth >= 4 || typeof value !== 'object' || value === null) return value;
  if (Array.isArray(value)) return Promise.all(value.map((entry) => inMemory(entry, depth + 1)));
  if (Object.getPrototypeOf(value) !== Object.prototype) return value;
  const entries = await Promise.all(
    Object.entries(value).map(async ([name, entry]) => [name, await inMemory(entry, depth + 1)] as const),
  );
  return Object.fromEntries(entries);
}

export const kvStore = {
  /** The stored value, or undefined when there is none or it cannot be read. Its blobs are held in memory. */
  async get(key: string): Promise<unknown> {
    try {
      return await inMemory(await read(key));
    } catch {
      return undefined;
    }
  },
  /** True once the value is stored; false when it could not be. */
  async set(key: string, value: unknown): Promise<boolean> {
    try {
      await write((store) => store.put(value, key));
      return true;
    } catch {
      return false;
    }
  },
  /** True once the key is gone; false when the removal failed. */
  async del(key: string): Promise<boolean> {
    try {
      await write((store) => store.delete(key));
      return true;
    } catch {
      return false;
    }
  },
};
