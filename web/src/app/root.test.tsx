// The root frame as the route table mounts it: every host of what shows above the
// pages is there, whichever page the address shows.
import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createPageOutbox } from '../chat/outbox';
import { closeProfileCard, openProfileCard } from '../foundation/profile-card';
import { queryClient } from '../foundation/query-client';
import { dismissToast, pushToast } from '../foundation/toast';
import { renderAppAt } from './testing/render-app';

function renderRoot(path: string) {
  return renderAppAt(path, createPageOutbox());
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
