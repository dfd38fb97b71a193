import { IDBFactory, IDBObjectStore } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { COPY_WAIT_MS } from './kv-store';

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

  it('answers its blobs held in memory, readable after the record is written again', async () => {
    // jsdom's blobs have no arrayBuffer(): the browser's, through a FileReader.
    const polyfilled = !('arrayBuffer' in Blob.prototype);
    if (polyfilled) Object.defineProperty(Blob.prototype, 'arrayBuffer', {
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
    const photo = new File(['picture bytes'], 'photo.png', { type: 'image/png', lastModified: 1_700_000_000_000 });
    expect(await kv.set('outbox:ann@example.com', [{ id: 'a', file: photo }])).toBe(true);
    // What WebKit does to the blobs of a record read from the store: once the record is
    // written again, their bytes can no longer be read.
    const stale = new WeakSet<Blob>();
    let rewritten = false;
    const realGet = IDBObjectStore.prototype.get;
    vi.spyOn(IDBObjectStore.prototype, 'get').mockImplementation(function (this: IDBObjectStore, key) {
      const request = realGet.call(this, key);
      // The test's database cannot clone jsdom's files: the record answers the stored one, tied to it.
      request.addEventListener('success', () => {
        stale.add(photo);
        Object.defineProperty(request, 'result', { value: [{ id: 'a', file: photo }] });
      });
      return request;
    });
    const realRead = Blob.prototype.arrayBuffer;
    vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(function (this: Blob) {
      if (rewritten && stale.has(this)) return Promise.reject(new DOMException('The object can not be found here.', 'NotFoundError'));
      return realRead.call(this);
    });

    const [restored] = (await kv.get('outbox:ann@example.com')) as [{ id: string; file: File }];
    expect(await kv.set('outbox:ann@example.com', [restored])).toBe(true);
    rewritten = true;
    expect(restored.file).toBeInstanceOf(File);
    expect([restored.file.name, restored.file.type, restored.file.lastModified]).toEqual(['photo.png', 'image/png', 1_700_000_000_000]);
    expect(new TextDecoder().decode(await restored.file.arrayBuffer())).toBe('picture bytes');
    vi.restoreAllMocks();
    if (polyfilled) delete (Blob.prototype as { arrayBuffer?: unknown }).arrayBuffer;
  });

  it('keeps a stored blob as it is when its bytes never come', async () => {
    const polyfilled = !('arrayBuffer' in Blob.prototype);
    if (polyfilled) Object.defineProperty(Blob.prototype, 'arrayBuffer', { configurable: true, value: () => new Promise(() => {}) });
    else vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(() => new Promise(() => {}));
    const lost = new File(['gone'], 'lost.png', { type: 'image/png' });
    await kv.set('outbox:ann@example.com', [{ id: 'a' }]);
    const realGet = IDBObjectStore.prototype.get;
    vi.spyOn(IDBObjectStore.prototype, 'get').mockImplementation(function (this: IDBObjectStore, key) {
      const request = realGet.call(this, key);
      request.addEventListener('success', () => Object.defineProperty(request, 'result', { value: [{ id: 'a', file: lost }] }));
      return request;
    });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const reading = kv.get('outbox:ann@example.com');
      await vi.advanceTimersByTimeAsync(COPY_WAIT_MS);
      expect(await reading).toEqual([{ id: 'a', file: lost }]);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
      if (polyfilled) delete (Blob.prototype as { arrayBuffer?: unknown }).arrayBuffer;
    }
  });
});
