import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../foundation/platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../foundation/platform')>()),
  setSendsPending: vi.fn(async () => {}),
}));

const ANN = 'ann@example.com';
const KEY = `outbox:${ANN}`;
const UNSENT = [{ id: 't1', groupId: 3, kind: 'text', content: 'on its way', status: 'sending' }];

type Kv = typeof import('../../foundation/kv-store')['kvStore'];
let kv: Kv;
let session: typeof import('../../foundation/session')['sessionStore'];
let signOut: () => void;

/** A page that was closed with an unsent text for Ann, started again signed in as Ann. */
beforeEach(async () => {
  vi.resetModules();
  vi.stubGlobal('indexedDB', new IDBFactory());
  kv = (await import('../../foundation/kv-store')).kvStore;
  await kv.set(KEY, UNSENT);
  session = (await import('../../foundation/session')).sessionStore;
  session.signIn('token', ANN);
  ({ signOut } = await import('./sign-out'));
  // Queued behind the outbox's own read of the stored list.
  expect(await kv.get(KEY)).toEqual(UNSENT);
});

afterEach(() => {
  session.clear();
});

describe('signing out', () => {
  it.each([
    { how: 'asked for by the member', leave: () => signOut(), kept: false },
    // What the API client does on a 401: the session ran out, the member asked for nothing.
    { how: 'forced by an expired session', leave: () => session.clear(), kept: true },
  ])('$how: the stored outbox is kept only when the member did not ask', async ({ leave, kept }) => {
    leave();
    expect(session.get()).toEqual({ token: null, email: null });
    // Every write the sign-out asked for has settled once a later read answers.
    const stored = await kv.read(KEY);
    expect(stored).toEqual({ ok: true, value: kept ? [expect.objectContaining({ id: 't1', content: 'on its way' })] : undefined });
  });
});
