import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { meKey } from '../../foundation/account-api';
import type { Me, ProfileUpdate, User } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { getToasts } from '../../foundation/toast';

const updateProfile = vi.hoisted(() => vi.fn<(update: ProfileUpdate) => Promise<Me>>());
vi.mock('../../foundation/account-api', async (original) => ({
  ...(await original<typeof import('../../foundation/account-api')>()),
  updateProfile,
}));
vi.mock('../../chat/queries', async (original) => ({
  ...(await original<typeof import('../../chat/queries')>()),
  useChatGroups: () => ({ data: { pages: [{ data: [{ id: 1, name: 'Welcome', notification_level: 'all' }] }] } }),
}));

import { NotificationSettingsPage } from './NotificationSettingsPage';

const USER = {
  id: 1,
  name: 'Ada',
  email: 'ada@example.com',
  notify_push_enabled: true,
  notify_email_updates: true,
  notify_sms_alerts: false,
  notify_mentions_replies: true,
  notify_messages: true,
  notify_promotions: false,
} as User;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function meWith(changes: Partial<User>): Me {
  return { user: { ...USER, ...changes }, unread_count: 0 };
}

function setup() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(meKey(), meWith({}));
  const view = render(
    <QueryClientProvider client={client}>
      <NotificationSettingsPage />
    </QueryClientProvider>,
  );
  const toggle = (label: string) => fireEvent.click(screen.getByRole('switch', { name: label }));
  const checked = (label: string) => screen.getByRole('switch', { name: label }).getAttribute('aria-checked');
  const status = () => screen.getAllByRole('status')[0]?.textContent;
  return { client, view, toggle, checked, status };
}

async function advance(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

describe('notification preferences', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    sessionStore.signIn('token', USER.email);
    updateProfile.mockReset();
  });
  afterEach(() => {
    vi.useRealTimers();
    sessionStore.clear();
  });

  it('off and on again within 300 ms send one request with the last value', async () => {
    updateProfile.mockResolvedValue(meWith({}));
    const { toggle, status } = setup();
    toggle('Email updates');
    await advance(100);
    toggle('Email updates');
    expect(status()).toBe('Saving…');
    await advance(299);
    expect(updateProfile).not.toHaveBeenCalled();
    await advance(1);
    expect(updateProfile.mock.calls).toEqual([[{ notify_email_updates: 1 }]]);
    expect(status()).toBe('Saved');
    await advance(2_000);
    expect(status()).toBe('');
  });

  it('three quick changes go out in one request, and the answer becomes ["me"]', async () => {
    updateProfile.mockResolvedValue(meWith({ notify_push_enabled: false, notify_sms_alerts: true, notify_promotions: true }));
    const { toggle, checked, client } = setup();
    toggle('Push notifications');
    toggle('SMS alerts');
    toggle('Promotions');
    await advance(300);
    expect(updateProfile.mock.calls).toEqual([[{ notify_push_enabled: 0, notify_sms_alerts: 1, notify_promotions: 1 }]]);
    expect(client.getQueryData<Me>(meKey())?.user.notify_sms_alerts).toBe(true);
    await advance(10); // the cache tells its observers on a timer of its own
    expect([checked('Push notifications'), checked('SMS alerts'), checked('Promotions')]).toEqual(['false', 'true', 'true']);
  });

  it('a failed save puts the switches back, says so and shows the error', async () => {
    updateProfile.mockRejectedValue(new Error('The service is down.'));
    const { toggle, checked, status } = setup();
    toggle('Message alerts');
    expect(checked('Message alerts')).toBe('false');
    await advance(300);
    expect(checked('Message alerts')).toBe('true');
    expect(status()).toBe("Couldn't save");
    expect(screen.getByText('The service is down.')).toBeTruthy();
    expect(getToasts().map((t) => [t.kind, t.message])).toContainEqual(['error', 'The service is down.']);
  });

  it('leaving the page 100 ms after a change still saves it', async () => {
    updateProfile.mockResolvedValue(meWith({ notify_promotions: true }));
    const { toggle, view, client } = setup();
    toggle('Promotions');
    await advance(100);
    view.unmount();
    await advance(0);
    expect(updateProfile.mock.calls).toEqual([[{ notify_promotions: 1 }]]);
    expect(client.getQueryData<Me>(meKey())?.user.notify_promotions).toBe(true);
  });

  it('a change made during a save does not flicker back when the earlier answer arrives', async () => {
    const first = deferred<Me>();
    updateProfile.mockReturnValueOnce(first.promise).mockResolvedValueOnce(meWith({ notify_messages: true }));
    const { toggle, checked } = setup();
    toggle('Message alerts');
    await advance(300);
    toggle('Message alerts');
    expect(checked('Message alerts')).toBe('true');
    await act(async () => first.resolve(meWith({ notify_messages: false })));
    await advance(10);
    expect(checked('Message alerts')).toBe('true');
    await advance(300);
    expect(updateProfile.mock.calls).toEqual([[{ notify_messages: 0 }], [{ notify_messages: 1 }]]);
    await advance(10);
    expect(checked('Message alerts')).toBe('true');
  });

  it('a batch taken after sign-out is never sent', async () => {
    const { toggle } = setup();
    toggle('Promotions');
    sessionStore.clear();
    await advance(300);
    expect(updateProfile).not.toHaveBeenCalled();
  });

  it('with every group at "all" and nothing muted, neither group row shows', () => {
    setup();
    expect(screen.queryByText('Quieter groups')).toBeNull();
    expect(screen.queryByText('Muted on this computer')).toBeNull();
  });
});
