import { act, fireEvent, screen } from '@testing-library/react';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPageOutbox, type Outbox } from '../chat/outbox';
import { kvStore } from '../foundation/kv-store';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { installDialogMethods } from '../foundation/testing/dialog';
import type { createAppRouter } from './routes';
import { rememberSessionEmail, signOutCleanup } from './sign-out-cleanup';
import { renderAppAt } from './testing/render-app';

installDialogMethods();

const LINK = '/magic-link/consume?code=abc&email=bea%40example.com';
const ANN_OUTBOX = 'outbox:ann@example.com';

// One database for the file: the store opens it once per page.
const database = new IDBFactory();

let router: ReturnType<typeof createAppRouter>;

async function arriveAt(href: string) {
  await act(() => router.navigate({ href }));
}

describe('a sign-in link while someone is signed in', () => {
  let stop: () => void;
  let outbox: Outbox;

  beforeEach(async () => {
    // The pages' own calls stay unanswered: a service that happens to listen must not sign the member out.
    vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
    vi.stubGlobal('indexedDB', database);
    // Ann's unsent text from before, which her sign-in brings back.
    await kvStore.set(ANN_OUTBOX, [{ id: 't1', groupId: 5, kind: 'text', content: 'unsent', status: 'sending' }]);
    sessionStore.signIn('token', 'ann@example.com');
    outbox = createPageOutbox();
    outbox.start();
    rememberSessionEmail();
    stop = sessionStore.subscribe(signOutCleanup);
    queryClient.setQueryData(['me'], {
      user: { id: 1, name: 'Ann', email: 'ann@example.com', profile_complete: true, accept_terms_and_privacy: true },
      unread_count: 0,
    });
    // The signed-in pages read the member's record from the cache.
    router = await renderAppAt('/chat/5', outbox);
  });
  afterEach(() => {
    stop();
    outbox.stop();
    sessionStore.clear();
  });

  it('asks first; continuing signs the account out, clears its data and follows the link', async () => {
    await arriveAt(LINK);
    expect((await screen.findByRole('dialog', { name: 'Switch accounts?' })).textContent).toContain("You're signed in as ann@example.com.");
    expect(sessionStore.token()).toBe('token');

    fireEvent.click(screen.getByRole('button', { name: 'Sign out and continue' }));
    expect(sessionStore.get()).toEqual({ token: null, email: null });
    expect(queryClient.getQueryData(['me'])).toBeUndefined();
    // Asked for by the member: her unsent messages leave with her, not waiting for her next sign-in.
    expect(await kvStore.read(ANN_OUTBOX)).toEqual({ ok: true, value: undefined });
    await vi.waitFor(() => expect(router.state.location.href).toBe(LINK));
    await vi.waitFor(() => expect(router.state.status).toBe('idle'), { timeout: 3000 });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('cancelling goes back to where the member was, signed in', async () => {
    await arriveAt(LINK);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await vi.waitFor(() => expect(router.state.location.href).toBe('/chat/5'));
    expect(sessionStore.token()).toBe('token');
  });

  it('a link without a code, or nobody signed in, goes straight to the page', async () => {
    await arriveAt('/magic-link/consume?email=bea%40example.com');
    expect(screen.queryByRole('dialog')).toBeNull();
    sessionStore.clear();
    await arriveAt(LINK);
    expect(router.state.location.href).toBe(LINK);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
