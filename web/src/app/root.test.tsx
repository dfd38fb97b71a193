// The root frame as the route table mounts it: every host of what shows above the
// pages is there, whichever page the address shows.
import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createPageOutbox, OutboxProvider } from '../chat/outbox';
import { closeProfileCard, openProfileCard } from '../foundation/profile-card';
import { queryClient } from '../foundation/query-client';
import { dismissToast, pushToast } from '../foundation/toast';
import { createAppRouter } from './routes';

async function renderRoot(path: string) {
  const router = createAppRouter(createMemoryHistory({ initialEntries: [path] }));
  await router.load();
  render(
    <QueryClientProvider client={queryClient}>
      <OutboxProvider outbox={createPageOutbox()}>
        <RouterProvider router={router} />
      </OutboxProvider>
    </QueryClientProvider>,
  );
  return router;
}

describe('the root frame', () => {
  afterEach(() => {
    closeProfileCard();
    queryClient.clear();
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
});
