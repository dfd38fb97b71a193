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

export const kvStore = {
  /** The stored value, or undefined when there is none or it cannot be read. */
  async get(key: string): Promise<unknown> {
    try {
      return await read(key);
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
