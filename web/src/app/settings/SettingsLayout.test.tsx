import { fireEvent, screen } from '@testing-library/react';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPageOutbox, type Outbox } from '../../chat/outbox';
import { kvStore } from '../../foundation/kv-store';
import { queryClient } from '../../foundation/query-client';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { renderAppAt } from '../testing/render-app';

installDialogMethods();

const ANN_OUTBOX = 'outbox:ann@example.com';
// One database for the file: the store opens it once per page.
const database = new IDBFactory();

describe('signing out from the settings', () => {
  let outbox: Outbox;
  beforeEach(async () => {
    // Only the removal of the account is answered; the pages' own calls stay unanswered.
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string, init?: RequestInit) =>
        init?.method === 'DELETE' && String(url).endsWith('api/user')
          ? Promise.resolve(new Response(JSON.stringify({ success: true, data: null }), { status: 200 }))
          : new Promise(() => {}),
      ),
    );
    vi.stubGlobal('indexedDB', database);
    // Ann's unsent text, which her sign-in brings back into the outbox.
    await kvStore.set(ANN_OUTBOX, [{ id: 't1', groupId: 5, kind: 'text', content: 'unsent', status: 'sending' }]);
    sessionStore.signIn('token', 'ann@example.com');
    outbox = createPageOutbox();
    outbox.start();
    queryClient.setQueryData(['me'], {
      user: { id: 1, name: 'Ann', email: 'ann@example.com', profile_complete: true, accept_terms_and_privacy: true },
      unread_count: 0,
    });
    await renderAppAt('/settings/about', outbox);
  });
  afterEach(() => {
    outbox.stop();
    sessionStore.clear();
    queryClient.clear();
  });

  it.each([
    { button: 'Log out', dialog: 'Log out of Brindlemoor?' },
    { button: 'Delete account', dialog: 'Delete your account?' },
  ])('$button signs the member out and takes her unsent messages off the computer', async ({ button, dialog }) => {
    fireEvent.click((await screen.findAllByRole('button', { name: button }))[0]!);
    const question = await screen.findByRole('dialog', { name: dialog });
    fireEvent.click([...question.querySelectorAll('button')].find((b) => b.textContent === button)!);
    await vi.waitFor(() => expect(sessionStore.get()).toEqual({ token: null, email: null }));
    expect(await kvStore.read(ANN_OUTBOX)).toEqual({ ok: true, value: undefined });
  });
});
