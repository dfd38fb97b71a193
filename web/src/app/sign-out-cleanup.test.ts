import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kvStore } from '../foundation/kv-store';
import { getLastSync, markSynced } from '../foundation/last-sync';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { appRouter } from './routes';
import { rememberSessionEmail, signOutCleanup } from './sign-out-cleanup';

// One database for the file: the store opens it once per page.
const database = new IDBFactory();

const ACCOUNT_KEYS = ['tv.cache', 'tv.drafts.ann@example.com', 'tv.drafts.bea@example.com', 'tv.lastSync', 'tv.partners.recent'];
const COMPUTER_KEYS = [
  'tv.theme',
  'tv.textSize',
  'tv.alerts',
  'tv.chat.paneWidth',
  'tv.chat.paneCollapsed',
  'tv.partners.favourites',
];

function storedKeys(): string[] {
  return Object.keys(localStorage).sort();
}

describe('signOutCleanup', () => {
  let stop: () => void;

  beforeEach(async () => {
    vi.stubGlobal('indexedDB', database);
    sessionStore.signIn('token', 'Ann@Example.com');
    rememberSessionEmail();
    stop = sessionStore.subscribe(signOutCleanup);
    for (const key of [...ACCOUNT_KEYS, ...COMPUTER_KEYS]) localStorage.setItem(key, '1');
    await kvStore.set('post-photos:ann@example.com', ['photo']);
    await kvStore.set('post-photos:bea@example.com', ['photo']);
    expect(await kvStore.get('post-photos:ann@example.com')).toEqual(['photo']);
    queryClient.setQueryData(['me'], { user: { email: 'ann@example.com' } });
    markSynced();
    await appRouter.navigate({ href: '/chat/5?message=2' });
  });
  afterEach(() => {
    stop();
    sessionStore.clear();
    queryClient.clear();
  });

  it("signing out removes the account's data, keeps this computer's preferences and shows /login", async () => {
    expect(appRouter.state.location.href).toBe('/chat/5?message=2');
    sessionStore.clear();

    expect(storedKeys()).toEqual([...COMPUTER_KEYS].sort());
    expect(queryClient.getQueryCache().getAll()).toEqual([]);
    expect(getLastSync()).toBeNull();
    await vi.waitFor(async () => expect(await kvStore.get('post-photos:ann@example.com')).toBeUndefined());
    expect(await kvStore.get('post-photos:bea@example.com')).toEqual(['photo']);
    await vi.waitFor(() => expect(appRouter.state.location.href).toBe('/login'));
  });

  it('a change that keeps a token clears nothing; the next sign-out clears the account then signed in', async () => {
    sessionStore.signIn('token-2', 'bea@example.com');
    expect(storedKeys()).toEqual([...ACCOUNT_KEYS, ...COMPUTER_KEYS, 'tv.email', 'tv.token'].sort());
    expect(queryClient.getQueryData(['me'])).toBeDefined();

    sessionStore.clear();
    await vi.waitFor(async () => expect(await kvStore.get('post-photos:bea@example.com')).toBeUndefined());
    expect(await kvStore.get('post-photos:ann@example.com')).toEqual(['photo']);
  });

  it('a storage that refuses the removal still ends on /login', async () => {
    const removeItem = Storage.prototype.removeItem;
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(function (this: Storage, key: string) {
      if (key === 'tv.partners.recent') throw new DOMException('denied', 'SecurityError');
      removeItem.call(this, key);
    });
    sessionStore.clear();
    await vi.waitFor(() => expect(appRouter.state.location.href).toBe('/login'));
    expect(storedKeys()).toEqual([...COMPUTER_KEYS, 'tv.partners.recent'].sort());
  });
});
