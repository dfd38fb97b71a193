import { notifyManager, QueryClientProvider } from '@tanstack/react-query';
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  RouterProvider,
} from '@tanstack/react-router';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { queryClient } from '../../foundation/query-client';
import type { ChatGroup, Me, User } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { alertPrefsStore } from '../../chat/alert-prefs';
import { groupsKey } from '../../chat/keys';
import { AuthedShell } from './AuthedShell';

const shell = vi.hoisted(() => ({
  syncTray: vi.fn<(...args: unknown[]) => Promise<void>>(async () => {}),
  handlers: new Map<string, (payload: never) => void>(),
  outbox: [] as { status: string }[],
  discardOutbox: vi.fn<(email: string | null) => Promise<void>>(async () => {}),
}));

vi.mock('../../foundation/platform', async (importOriginal) => {
  const listen = (event: string) => async (handler: (payload: never) => void) => {
    shell.handlers.set(event, handler);
    return () => shell.handlers.delete(event);
  };
  return {
    ...(await importOriginal<typeof import('../../foundation/platform')>()),
    syncTray: shell.syncTray,
    onPauseAlerts: listen('pause-alerts'),
    onOpenChat: listen('open-chat'),
  };
});
vi.mock('../../chat/outbox', () => {
  const actions = { discardOutbox: shell.discardOutbox };
  return { useAllOutbox: () => shell.outbox, useOutboxActions: () => actions };
});
vi.mock('../../chat/realtime-sync', () => ({ useRealtimeSync: () => {} }));
vi.mock('../../chat/notifications', () => ({
  NotificationsPopover: ({ open }: { open: boolean }) => (open ? <div role="dialog" aria-label="Notifications" /> : null),
}));

const USER = {
  id: 1,
  name: 'Ada Member',
  email: 'member@brindlemoor.test',
  profile_image_url: null,
  accept_terms_and_privacy: true,
  profile_complete: true,
} as User;

function group(id: number, name: string, unread: number): ChatGroup {
  return { id, name, unread_count: unread } as ChatGroup;
}

function seed({ notifications = 0, groups = [] as ChatGroup[], user = USER } = {}) {
  queryClient.setQueryData<Me>(['me'], { user, unread_count: notifications });
  setGroups(groups);
}

function setGroups(groups: ChatGroup[]) {
  queryClient.setQueryData(groupsKey(''), {
    pages: [{ data: groups, current_page: 1, last_page: 1 }],
    pageParams: [1],
  });
}

function mount(path = '/home') {
  const rootRoute = createRootRoute();
  const authed = createRoute({ getParentRoute: () => rootRoute, id: 'authed', component: AuthedShell });
  const page = (p: string) =>
    createRoute({ getParentRoute: () => authed, path: p, component: () => <input aria-label={`field on ${p}`} /> });
  const router = createRouter({
    routeTree: rootRoute.addChildren([
      authed.addChildren([page('/home'), page('/chat'), page('/chat/$groupId'), page('/partners'), page('/settings'), page('/welcome')]),
    ]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

const lastSync = () => shell.syncTray.mock.calls.at(-1);
const flush = () => act(async () => {});

// Cache changes reach the components at once, so that each one renders on its own.
notifyManager.setScheduler((callback) => callback());

beforeEach(() => {
  // Nothing here reaches a service: a call that would stays pending.
  vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
  sessionStore.signIn('token', USER.email);
  alertPrefsStore.pause(0);
  shell.syncTray.mockClear();
  shell.handlers.clear();
  shell.outbox = [];
  shell.discardOutbox.mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  queryClient.clear();
  sessionStore.clear();
});

describe('tray and badge', () => {
  it('sends the notification and chat totals with the groups that have unread messages, and nothing twice', async () => {
    seed({ notifications: 3, groups: [group(1, 'Welcome', 2), group(2, 'Quiet', 0), group(3, 'Founders', 3)] });
    mount();
    await screen.findByRole('navigation', { name: 'Primary' });
    expect(lastSync()).toEqual([8, [{ id: 1, name: 'Welcome', unread: 2 }, { id: 3, name: 'Founders', unread: 3 }], false]);
    // Each keeps its name and says its count as its description.
    expect(screen.getByRole('link', { name: 'Chat', description: '5 unread' }).textContent).toContain('5');
    expect(screen.getByRole('button', { name: 'Notifications', description: '3 unread' }).textContent).toContain('3');

    const sent = shell.syncTray.mock.calls.length;
    // A new list that sends the same groups (only a group without unread messages changed), then one where a group has been read.
    await act(async () => setGroups([group(1, 'Welcome', 2), group(2, 'Quiet corner', 0), group(3, 'Founders', 3)]));
    await act(async () => setGroups([group(1, 'Welcome', 0), group(2, 'Quiet', 0), group(3, 'Founders', 3)]));
    await vi.waitFor(() => expect(lastSync()).toEqual([6, [{ id: 3, name: 'Founders', unread: 3 }], false]));
    expect(shell.syncTray.mock.calls.length).toBe(sent + 1);
  });

  it('a pause from the tray is sent at once and its end about 500 ms after the hour, with nothing else changing', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    seed({ groups: [group(1, 'Welcome', 1)] });
    mount();
    await vi.waitFor(() => expect(shell.handlers.has('pause-alerts')).toBe(true));
    await act(async () => shell.handlers.get('pause-alerts')!(1 as never));
    expect(lastSync()?.[2]).toBe(true);
    const start = Date.now();

    await act(async () => vi.advanceTimersByTime(3_600_000 + 400));
    expect(lastSync()?.[2]).toBe(true);
    await act(async () => vi.advanceTimersByTime(150));
    expect(lastSync()?.[2]).toBe(false);
    expect(Date.now() - start).toBeLessThan(3_600_000 + 600);
  });
});

describe('the shell\'s events in the frame', () => {
  it('"open-chat" opens the conversation in a new history entry', async () => {
    seed();
    const router = mount();
    await vi.waitFor(() => expect(shell.handlers.has('open-chat')).toBe(true));
    await act(async () => shell.handlers.get('open-chat')!(42 as never));
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/chat/42'));
    expect(router.history.length).toBe(2);
  });
});

describe('navigation keys', () => {
  const press = (target: Element, init: KeyboardEventInit) =>
    act(async () => {
      fireEvent.keyDown(target, { bubbles: true, ...init });
    });

  it('Ctrl+digit works inside a text field; with Shift or Alt it does nothing', async () => {
    seed();
    const router = mount('/partners');
    const field = await screen.findByRole('textbox', { name: 'field on /partners' });
    await press(field, { key: '1', ctrlKey: true, shiftKey: true });
    await press(field, { key: '1', ctrlKey: true, altKey: true });
    await flush();
    expect(router.state.location.pathname).toBe('/partners');
    await press(field, { key: '1', ctrlKey: true });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/home'));
    await press(document.body, { key: ',', ctrlKey: true });
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/settings'));
  });

  it('on the welcome page the keys do nothing and the sidebar is dimmed', async () => {
    seed();
    const router = mount('/welcome');
    await screen.findByRole('navigation', { name: 'Primary' });
    await press(document.body, { key: '2', ctrlKey: true });
    await flush();
    expect(router.state.location.pathname).toBe('/welcome');
    expect(document.querySelector('.frame-sidebar-dimmed')).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Notifications' })).toHaveProperty('disabled', true);
  });
});

describe('the frame', () => {
  it('sends a member whose profile is unfinished to the welcome page, replacing the entry', async () => {
    seed({ user: { ...USER, profile_complete: false } });
    const router = mount('/chat/5');
    await vi.waitFor(() => expect(router.state.location.pathname).toBe('/welcome'));
    expect(router.history.length).toBe(1);
  });

  it('an old record restored from storage does not send a member to the welcome page before the service answers', async () => {
    queryClient.setQueryData<Me>(['me'], { user: { ...USER, profile_complete: false }, unread_count: 0 }, { updatedAt: 1 });
    setGroups([]);
    let answer: (response: Response) => void = () => {};
    vi.mocked(globalThis.fetch).mockImplementation(async (input) =>
      String(input).includes('api/users')
        ? new Promise<Response>((resolve) => (answer = resolve))
        : new Promise<Response>(() => {}),
    );
    const router = mount('/chat/5');
    await screen.findByRole('navigation', { name: 'Primary' });
    await act(async () => answer(new Response(JSON.stringify({ success: true, data: { user: USER, unread_count: 0 } }))));
    await vi.waitFor(() => expect(queryClient.getQueryState(['me'])?.fetchStatus).toBe('idle'));
    await flush();
    expect(router.state.location.pathname).toBe('/chat/5');
  });

  it('one failed and two queued messages show a red dot and say so on the Chat link', async () => {
    shell.outbox = [{ status: 'error' }, { status: 'queued' }, { status: 'uploading' }];
    seed();
    mount();
    const chat = await screen.findByRole('link', { name: 'Chat — 1 message not sent' });
    expect(chat.getAttribute('title')).toBe('Chat (Ctrl+2) — 1 message not sent');
    expect(chat.querySelector('.frame-outbox-failed')).not.toBeNull();
  });

  it.each([
    { status: 403, message: 'Your account is suspended.', outboxDiscarded: true },
    // An expired session keeps the unsent messages for the next sign-in.
    { status: 401, message: 'Unauthenticated.', outboxDiscarded: false },
  ])('a refusal ($status) signs the member out and shows nothing', async ({ status, message, outboxDiscarded }) => {
    const { ApiError } = await import('../../foundation/api-error');
    queryClient.setQueryDefaults(['me'], { retry: false });
    const fetchMock = vi.mocked(globalThis.fetch);
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify({ message }), { status }));
    mount();
    await vi.waitFor(() => expect(sessionStore.token()).toBeNull());
    expect(queryClient.getQueryState(['me'])?.error).toBeInstanceOf(ApiError);
    expect(screen.queryByRole('navigation')).toBeNull();
    expect(screen.queryByText('Try again')).toBeNull();
    expect(shell.discardOutbox.mock.calls).toEqual(outboxDiscarded ? [[USER.email]] : []);
  });
});
