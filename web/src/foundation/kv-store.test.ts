import { IDBFactory, IDBObjectStore } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KV_START_MS } from './kv-store';

type Store = typeof import('./kv-store')['kvStore'];

/** A fresh page: its own database factory and a module that has not opened anything yet. */
async function freshStore(factory: IDBFactory | null = new IDBFactory()): Promise<Store> {
  vi.stubGlobal('indexedDB', factory ?? undefined);
  vi.resetModules();
  return (await import('./kv-store')).kvStore;
}

describe('kvStore', () => {
  let kv: Store;
  beforeEach(async () => {
    kv = await freshStore();
  });

  it('stores, reads and deletes values under text keys', async () => {
    expect(await kv.get('outbox:ann@example.com')).toBeUndefined();
    await expect(kv.set('outbox:ann@example.com', [{ id: 'a', sent: null }])).resolves.toBe(true);
    expect(await kv.get('outbox:ann@example.com')).toEqual([{ id: 'a', sent: null }]);
    await expect(kv.del('outbox:ann@example.com')).resolves.toBe(true);
    expect(await kv.get('outbox:ann@example.com')).toBeUndefined();
  });

  it('a value that cannot be stored is reported as not written, and the old value stays', async () => {
    await kv.set('post-photos:ann@example.com', 'before');
    await expect(kv.set('post-photos:ann@example.com', { render: () => 1 })).resolves.toBe(false);
    expect(await kv.get('post-photos:ann@example.com')).toBe('before');
  });

  it('a database that cannot be opened gives undefined and false', async () => {
    const factory = new IDBFactory();
    // A newer copy of the program left the database at a later version: opening version 1 fails.
    await new Promise((resolve) => {
      const request = factory.open('brindlemoor', 2);
      request.onsuccess = () => {
        request.result.close();
        resolve(null);
      };
    });
    const failing = await freshStore(factory);
    expect(await failing.get('k')).toBeUndefined();
    expect(await failing.set('k', 1)).toBe(false);
    expect(await failing.del('k')).toBe(false);
  });

  it('without IndexedDB at all nothing rejects', async () => {
    const missing = await freshStore(null);
    await expect(Promise.all([missing.get('k'), missing.set('k', 1), missing.del('k')])).resolves.toEqual([
      undefined,
      false,
      false,
    ]);
  });

  it('keeps files and blobs as their bytes in the record and gives them back whole', async () => {
    // jsdom's blobs have no arrayBuffer(): the browser's, through a FileReader.
    const polyfilled = !('arrayBuffer' in Blob.prototype);
    if (polyfilled) {
      Object.defineProperty(Blob.prototype, 'arrayBuffer', {
        configurable: true,
        value(this: Blob) {
          return new Promise<ArrayBuffer>((resolve, reject) => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result as ArrayBuffer);
            reader.onerror = () => reject(reader.error);
            reader.readAsArrayBuffer(this);
          });
        },
      });
    }
    try {
      const factory = new IDBFactory();
      const store = await freshStore(factory);
      const photo = new File(['picture bytes'], 'photo.png', { type: 'image/png', lastModified: 1_700_000_000_000 });
      const note = new Blob(['x'], { type: 'audio/mp4' });
      expect(await store.set('outbox:ann@example.com', [{ id: 'a', file: photo, meta: { note } }])).toBe(true);

      const raw = await new Promise<unknown>((resolve) => {
        const open = factory.open('brindlemoor', 1);
        open.onsuccess = () => {
          const get = open.result.transaction('kv').objectStore('kv').get('outbox:ann@example.com');
          get.onsuccess = () => resolve(get.result);
        };
      });
      const [record] = raw as [{ file: { bytes: unknown } }];
      expect(Object.prototype.toString.call(record.file.bytes)).toBe('[object ArrayBuffer]');

      const [item] = (await store.get('outbox:ann@example.com')) as [{ id: string; file: File; meta: { note: Blob } }];
      expect(item.file).toBeInstanceOf(File);
      expect([item.file.name, item.file.type, item.file.lastModified]).toEqual(['photo.png', 'image/png', 1_700_000_000_000]);
      expect(new TextDecoder().decode(await item.file.arrayBuffer())).toBe('picture bytes');
      expect(item.meta.note).toBeInstanceOf(Blob);
      expect(item.meta.note).not.toBeInstanceOf(File);
      expect([item.meta.note.type, new TextDecoder().decode(await item.meta.note.arrayBuffer())]).toEqual(['audio/mp4', 'x']);
    } finally {
      if (polyfilled) delete (Blob.prototype as { arrayBuffer?: unknown }).arrayBuffer;
    }
  });

  it('removes a key after a write asked before, whatever the write waits for', async () => {
    const file = new File(['bytes'], 'a.png', { type: 'image/png' });
    // The write reads the file's bytes first, which takes a while; the removal must still come after it.
    Object.defineProperty(file, 'arrayBuffer', {
      value: () => new Promise((resolve) => setTimeout(() => resolve(new ArrayBuffer(5)), 30)),
    });
    const written = kv.set('outbox:ann@example.com', [{ id: 'a', file }]);
    const removed = kv.del('outbox:ann@example.com');
    expect(await Promise.all([written, removed])).toEqual([true, true]);
    expect(await kv.get('outbox:ann@example.com')).toBeUndefined();
  });
});

/** A factory whose connections the test can reach, to close them as the browser would. */
function watchedFactory(): { factory: IDBFactory; opened: IDBDatabase[] } {
  const factory = new IDBFactory();
  const opened: IDBDatabase[] = [];
  const open = factory.open.bind(factory);
  factory.open = (name, version) => {
    const request = open(name, version);
    request.addEventListener('success', () => opened.push(request.result));
    return request;
  };
  return { factory, opened };
}

/** The browser ends a connection by itself: closed at once, then its close event (the library's own event shape). */
function closeByBrowser(db: IDBDatabase, withEvent: boolean): void {
  db.close();
  if (!withEvent) return;
  const phases = { NONE: 0, CAPTURING_PHASE: 1, AT_TARGET: 2, BUBBLING_PHASE: 3 };
  db.dispatchEvent({ type: 'close', initialized: true, dispatched: false, bubbles: false, eventPath: [], ...phases } as unknown as Event);
}

describe('kvStore when the browser ends its connection', () => {
  it.each([
    ['its close event has come (storage process restarted)', (db: IDBDatabase) => closeByBrowser(db, true)],
    ['the close event is still to come', (db: IDBDatabase) => closeByBrowser(db, false)],
  ])('opens a new connection once %s: later writes and reads work', async (_, end) => {
    const { factory, opened } = watchedFactory();
    const kv = await freshStore(factory);
    expect(await kv.set('k', 1)).toBe(true);
    end(opened[0]!);
    expect(await kv.set('k', 2)).toBe(true);
    expect(await kv.get('k')).toBe(2);
    expect(opened).toHaveLength(2);
  });

  it('lets another page delete the database (site data cleared), then stores into the new one', async () => {
    const { factory } = watchedFactory();
    const kv = await freshStore(factory);
    expect(await kv.set('k', 1)).toBe(true);
    await new Promise<void>((resolve, reject) => {
      const deletion = factory.deleteDatabase('brindlemoor');
      deletion.onsuccess = () => resolve();
      deletion.onerror = () => reject(deletion.error);
      deletion.onblocked = () => reject(new Error('the store held its connection open'));
    });
    expect(await kv.get('k')).toBeUndefined();
    expect(await kv.set('k', 3)).toBe(true);
    expect(await kv.get('k')).toBe(3);
  });
});

/** Another page's transaction that never ends, as one frozen in the back/forward cache: it keeps asking. */
async function frozenTransaction(factory: IDBFactory, mode: IDBTransactionMode): Promise<() => void> {
  const db = await new Promise<IDBDatabase>((resolve) => {
    const open = factory.open('brindlemoor', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('kv');
    open.onsuccess = () => resolve(open.result);
  });
  const store = db.transaction('kv', mode).objectStore('kv');
  let held = true;
  const ask = () => {
    if (held) store.get('nothing').onsuccess = ask;
  };
  ask();
  return () => {
    held = false;
  };
}

describe('kvStore never hangs', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    {
      stall: 'a transaction of another page that never ends',
      async setUp() {
        const factory = new IDBFactory();
        const store = await freshStore(factory);
        // Opened already, so the write's own transaction is made and waits.
        await store.get('k');
        return { store, release: await frozenTransaction(factory, 'readonly') };
      },
    },
    {
      stall: 'an opening that never answers',
      async setUp() {
        const factory = new IDBFactory();
        let opens = 0;
        const hanging = {
          open: (name: string, version?: number) => (opens++ === 0 ? ({} as IDBOpenDBRequest) : factory.open(name, version)),
        };
        return { store: await freshStore(hanging as unknown as IDBFactory), release: () => {} };
      },
    },
  ])('$stall: the operation fails in its time and the next one goes ahead', async ({ setUp }) => {
    const { store, release } = await setUp();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const stuck = store.set('k', 'stuck');
    const next = store.read('k');
    let settled = false;
    void next.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(KV_START_MS - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await stuck).toBe(false);
    // Not behind the stuck one: a fresh attempt, which finds nothing.
    expect(await next).toEqual({ ok: true, value: undefined });
    release();
    vi.useRealTimers();
    // The write given up on never lands later.
    expect(await store.get('k')).toBeUndefined();
    expect(await store.set('k', 'after')).toBe(true);
    expect(await store.get('k')).toBe('after');
  });

  it('counts what the store answered while the page was held, however late its deadline comes', async () => {
    const factory = new IDBFactory();
    const store = await freshStore(factory);
    await store.set('k', 'kept');
    // Another page's write holds the store until the page is let go.
    const release = await frozenTransaction(factory, 'readwrite');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const read = store.read('k');
    await vi.advanceTimersByTimeAsync(KV_START_MS - 1);
    // The page's thread is held for seconds; meanwhile the store frees up and answers.
    const now = performance.now();
    vi.spyOn(performance, 'now').mockReturnValue(now + 2 * KV_START_MS);
    release();
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    expect(await read).toEqual({ ok: true, value: 'kept' });
  });

  it('gives an operation whose transaction has started the time it takes', async () => {
    const store = await freshStore();
    await store.set('k', 'large');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let slow = true;
    setTimeout(() => (slow = false), KV_START_MS * 2);
    // As with a large value: the transaction, once started, runs on for a while.
    let started = false;
    const realCount = IDBObjectStore.prototype.count;
    vi.spyOn(IDBObjectStore.prototype, 'count').mockImplementation(function (this: IDBObjectStore, key) {
      const request = realCount.call(this, key);
      request.addEventListener('success', () => (started = true));
      const busy = () => {
        if (slow) realCount.call(this, 'other').onsuccess = busy;
      };
      busy();
      return request;
    });
    const read = store.read('k');
    // fake-indexeddb runs on real immediates: a few turns start the transaction.
    for (let turn = 0; !started && turn < 1000; turn++) await new Promise((resolve) => setImmediate(resolve));
    expect(started).toBe(true);
    await vi.advanceTimersByTimeAsync(KV_START_MS * 2);
    expect(await read).toEqual({ ok: true, value: 'large' });
  });

  it('waits to start only once a large file has been read', async () => {
    const store = await freshStore();
    await store.get('k');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const video = new File(['mp4'], 'long.mp4', { type: 'video/mp4' });
    Object.defineProperty(video, 'arrayBuffer', {
      value: () => new Promise((resolve) => setTimeout(() => resolve(new ArrayBuffer(3)), KV_START_MS * 2)),
    });
    const written = store.set('outbox:ann@example.com', [{ id: 'v', file: video }]);
    await vi.advanceTimersByTimeAsync(KV_START_MS * 2);
    vi.useRealTimers();
    expect(await written).toBe(true);
  });

  it.each([
    // Kept for going back: its transactions would stay frozen and hold every later one.
    { persisted: true, written: false },
    // Unloaded for good: its last write may still commit.
    { persisted: false, written: true },
  ])('on leaving the page (kept: $persisted) the connection goes, and the next operation opens afresh', async ({ persisted, written }) => {
    const factory = new IDBFactory();
    const store = await freshStore(factory);
    await store.get('k');
    const release = await frozenTransaction(factory, 'readonly');
    // No deadline passes here: only leaving the page can end the waiting write.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const pending = store.set('k', 'in flight');
    await vi.advanceTimersByTimeAsync(0);
    window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted }));
    if (!persisted) release();
    expect(await pending).toBe(written);
    release();
    expect(await store.read('k')).toEqual({ ok: true, value: written ? 'in flight' : undefined });
    expect(await store.set('k', 'next')).toBe(true);
  });
});
