import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOutbox, type Outbox } from '../../chat/outbox';
import { kvStore as kv } from '../../foundation/kv-store';
import { sessionStore as session } from '../../foundation/session';
import { signOut } from './sign-out';

const ANN = 'ann@example.com';
const KEY = `outbox:${ANN}`;
const UNSENT = [{ id: 't1', groupId: 3, kind: 'text', content: 'on its way', status: 'sending' }];

// One database for the file: the store opens it once per page.
const database = new IDBFactory();
let outbox: Outbox;

/** A page that was closed with an unsent text for Ann, started again signed in as Ann. */
beforeEach(async () => {
  vi.stubGlobal('indexedDB', database);
  await kv.set(KEY, UNSENT);
  session.signIn('token', ANN);
  outbox = createOutbox({
    kv,
    session,
    api: { createMessage: vi.fn(), uploadFile: vi.fn(), newestMessages: vi.fn(), ownUserId: vi.fn(), newestKnownId: () => null },
    shell: { setSendsPending: vi.fn(async () => {}) },
  });
  outbox.start();
  // Queued behind the outbox's own read of the stored list.
  expect(await kv.get(KEY)).toEqual(UNSENT);
});

afterEach(() => {
  outbox.stop();
  session.clear();
});

describe('signing out', () => {
  it.each([
    { how: 'asked for by the member', leave: () => signOut(outbox), kept: false },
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
