// The root frame as the route table mounts it: every host of what shows above the
// pages is there, whichever page the address shows.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPageOutbox } from '../chat/outbox';
import { closeProfileCard, openProfileCard } from '../foundation/profile-card';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { installDialogMethods } from '../foundation/testing/dialog';
import { dismissToast, pushToast } from '../foundation/toast';
import { renderAppAt } from './testing/render-app';

const shell = vi.hoisted(() => ({
  quitApp: vi.fn(async () => {}),
  quitRequested: null as (() => void) | null,
}));
vi.mock('../foundation/platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../foundation/platform')>()),
  quitApp: shell.quitApp,
  onQuitRequested: async (handler: () => void) => {
    shell.quitRequested = handler;
    return () => {
      if (shell.quitRequested === handler) shell.quitRequested = null;
    };
  },
}));

installDialogMethods();

function renderRoot(path: string, outbox = createPageOutbox()) {
  return renderAppAt(path, outbox);
}

describe('the root frame', () => {
  beforeEach(() => {
    shell.quitApp.mockClear();
    shell.quitRequested = null;
  });
  afterEach(() => {
    closeProfileCard();
    queryClient.clear();
    sessionStore.clear();
    vi.unstubAllGlobals();
  });

  it('shows the profile card and toasts over any page', async () => {
    await renderRoot('/no-such-page');
    expect(document.querySelector('.app-frame .app-frame-main')).not.toBeNull();

    const opener = document.createElement('button');
    document.body.append(opener);
    act(() => openProfileCard({ id: 7, name: 'Ada Lovelace', has_emberline: false }, opener));
    expect(await screen.findByText('Ada Lovelace')).toBeTruthy();
    expect(screen.getByText('No bio yet.')).toBeTruthy();

    let id = 0;
    act(() => {
      id = pushToast('info', 'Saved to your device');
    });
    expect(await screen.findByText('Saved to your device')).toBeTruthy();
    act(() => dismissToast(id));
    opener.remove();
  });

  // Pages outside the signed-in frame while the outbox still sends: the not-found
  // page, and the question a sign-in link asks of a signed-in member.
  const pages = [
    { page: 'the not-found page', path: '/no/such/page' },
    { page: 'a sign-in link', path: '/magic-link/consume?code=abc&email=other%40brindlemoor.test' },
  ];
  it.each(
    pages.flatMap(({ page, path }) => [
      { page, path, reason: 'quit' as const, confirm: 'Quit anyway' },
      { page, path, reason: 'update' as const, confirm: 'Restart anyway' },
    ]),
  )('on $page with a message on its way, a $reason asks first', async ({ path, reason, confirm }) => {
    // The message request never answers: the outbox stays busy.
    vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
    sessionStore.signIn('token', 'member@brindlemoor.test');
    const outbox = createPageOutbox();
    outbox.start();
    outbox.sendText(5, 'Still on its way');
    expect(outbox.outboxBusy()).toBe(true);
    await renderRoot(path, outbox);
    if (path.startsWith('/magic-link')) expect(await screen.findByRole('dialog', { name: 'Switch accounts?' })).toBeTruthy();
    else expect(await screen.findByText('Page not found')).toBeTruthy();

    let answer: Promise<boolean> | null = null;
    if (reason === 'quit') {
      await vi.waitFor(() => expect(shell.quitRequested).not.toBeNull());
      act(() => shell.quitRequested!());
    } else {
      act(() => {
        answer = outbox.confirmPendingSends('update');
      });
    }
    const question = await screen.findByRole('dialog', { name: 'Messages are still sending' });
    fireEvent.click(within(question).getByRole('button', { name: confirm }));
    if (reason === 'quit') await vi.waitFor(() => expect(shell.quitApp).toHaveBeenCalledTimes(1));
    else await expect(answer!).resolves.toBe(true);
  });
});
