import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { act, configure, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchBlocks } from '../foundation/moderation-api';
import { queryClient } from '../foundation/query-client';
import type { Me } from '../foundation/schemas';
import { sessionStore } from '../foundation/session';
import { fetchChatGroups } from './api';
import { resetBlockList } from './blocks';
import { useRealtimeSync } from './realtime-sync';
import { cachedGroups, group, message } from './testing/chat-fixtures';

// The machine may be busy: give the page's answers time.
configure({ asyncUtilTimeout: 5_000 });

const fake = vi.hoisted(() => {
  type Listener = (payload: unknown) => void;
  const channels = new Map<string, Map<string, Listener>>();
  const client = {
    channel(name: string) {
      const events = channels.get(name) ?? new Map<string, Listener>();
      channels.set(name, events);
      return {
        listen(event: string, fn: Listener) {
          events.set(event, fn);
          return this;
        },
      };
    },
    leave: (name: string) => void channels.delete(name),
  };
  return { channels, client, emit: (name: string, event: string, payload: unknown) => channels.get(name)?.get(event)?.(payload) };
});

vi.mock('./realtime', () => ({ getRealtimeClient: () => fake.client }));
vi.mock('./api', () => ({ fetchChatGroups: vi.fn(), sendTyping: vi.fn() }));
vi.mock('../foundation/moderation-api', () => ({ fetchBlocks: vi.fn() }));
vi.mock('../foundation/platform', () => ({ showDesktopNotification: vi.fn(() => Promise.resolve()) }));
vi.mock('./voice/player', () => ({ stopVoiceNoteFor: vi.fn() }));

function Sync() {
  useRealtimeSync();
  return null;
}

function mount(path: string) {
  const root = createRootRoute({ component: Sync });
  const router = createRouter({
    routeTree: root.addChildren([createRoute({ getParentRoute: () => root, path: '$', component: () => null })]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  const view = render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { router, view };
}

const joined = () => [...fake.channels.keys()].sort();

beforeEach(() => {
  queryClient.clear();
  fake.channels.clear();
  sessionStore.signIn('token', 'member@brindlemoor.test');
  resetBlockList('member@brindlemoor.test');
  queryClient.setQueryData<Me>(['me'], { user: { id: 1, name: 'Ada Member' }, unread_count: 0 } as Me);
  vi.mocked(fetchChatGroups).mockImplementation(async (page) =>
    page === 1
      ? { data: [group(1), group(2)], current_page: 1, last_page: 2 }
      : { data: [group(3, { unread_count: 4 })], current_page: 2, last_page: 2 },
  );
  vi.mocked(fetchBlocks).mockResolvedValue({ data: [{ id: 1, blocked_user_id: 9 }], current_page: 1, last_page: 1 });
});
afterEach(() => sessionStore.clear());

describe('useRealtimeSync', () => {
  it('joins every page of groups plus the open one, applies events once the block list is in, and leaves what is gone', async () => {
    const { router, view } = mount('/chat/42');
    await waitFor(() =>
      expect(joined()).toEqual(['App.Models.Group.1', 'App.Models.Group.2', 'App.Models.Group.3', 'App.Models.Group.42']),
    );
    expect([...fake.channels.get('App.Models.Group.3')!.keys()].sort()).toEqual([
      '.message-created',
      '.message-deleted',
      '.message-reactions',
      '.message-updated',
      '.typing',
    ]);

    await waitFor(() => expect(fetchBlocks).toHaveBeenCalled());
    act(() => {
      fake.emit('App.Models.Group.3', '.message-created', { message: message(700, { chat_group_id: null, user: { id: 9 } }) });
      fake.emit('App.Models.Group.3', '.message-created', { message: message(701, { chat_group_id: null }) });
    });
    await waitFor(() => expect(cachedGroups().find((g) => g.id === 3)?.unread_count).toBe(5));
    expect(cachedGroups().find((g) => g.id === 3)?.latest_message?.id).toBe(701);

    await act(async () => router.history.push('/home'));
    await waitFor(() => expect(joined()).not.toContain('App.Models.Group.42'));
    view.unmount();
    expect(joined()).toEqual([]);
  });
});
