// The member's outbox as the page stores it, read and written in the page's
// IndexedDB directly: what a reload, a restart or a sign-in finds there.
import { MEMBER_EMAIL } from './service.mjs';

const STORE_KEY = `outbox:${MEMBER_EMAIL}`;

/** The stored outbox list (kind, status and content of each item), or null when none is stored. */
export function storedOutbox(page) {
  return page.evaluate(
    (key) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('brindlemoor', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const request = open.result.transaction('kv').objectStore('kv').get(key);
          request.onsuccess = () => {
            const value = request.result;
            open.result.close();
            resolve(Array.isArray(value) ? value.map(({ kind, status, content }) => ({ kind, status, content })) : null);
          };
          request.onerror = () => reject(request.error);
        };
      }),
    STORE_KEY,
  );
}

/** Stores `items` as the outbox list, as an earlier run of the page left it. */
export function seedOutbox(page, items) {
  return page.evaluate(
    ([key, value]) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('brindlemoor', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const transaction = open.result.transaction('kv', 'readwrite');
          transaction.objectStore('kv').put(value, key);
          transaction.oncomplete = () => {
            open.result.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
      }),
    [STORE_KEY, items],
  );
}
