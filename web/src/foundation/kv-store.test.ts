import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';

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
