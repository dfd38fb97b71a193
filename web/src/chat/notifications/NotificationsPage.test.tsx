import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../foundation/api-error';
import {
  deleteNotification,
  fetchNotifications,
  markAllNotificationsRead,
  markNotificationUnread,
} from '../../foundation/notifications-api';
import { queryClient } from '../../foundation/query-client';
import { notificationSchema, type Me, type Notification } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { getToasts } from '../../foundation/toast';
import { NotificationsPage } from './NotificationsPage';

// The machine may be busy: give the page's answers time.
configure({ asyncUtilTimeout: 5_000 });

vi.mock('../../foundation/notifications-api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../foundation/notifications-api')>()),
  fetchNotifications: vi.fn(),
  markNotificationRead: vi.fn(() => Promise.resolve()),
  markNotificationUnread: vi.fn(() => Promise.resolve()),
  deleteNotification: vi.fn(() => Promise.resolve()),
  markAllNotificationsRead: vi.fn(),
}));

const note = (id: string, read: boolean): Notification =>
  notificationSchema.parse({ notification_id: id, type_id: 6, read_at: read ? '2026-03-01T10:00:00Z' : null });

let server: { all: Notification[]; unread: Notification[] };

function mount() {
  const root = createRootRoute({ component: NotificationsPage });
  const router = createRouter({
    routeTree: root.addChildren([createRoute({ getParentRoute: () => root, path: '$', component: () => null })]),
    history: createMemoryHistory({ initialEntries: ['/notifications'] }),
  });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
}

const cachedIds = (tab: 'all' | 'unread') =>
  queryClient
    .getQueryData<{ pages: { data: Notification[] }[] }>(['notifications', tab])
    ?.pages.flatMap((p) => p.data.map((n) => `${n.notification_id}${n.read_at ? '' : '*'}`));

const toastTexts = () => getToasts().map((t) => `${t.kind}: ${t.message}`);

beforeEach(() => {
  queryClient.clear();
  sessionStore.signIn('token', 'member@brindlemoor.test');
  queryClient.setQueryData<Me>(['me'], { user: { id: 1 }, unread_count: 1 } as Me);
  server = { all: [note('a', false), note('b', true), note('a', false)], unread: [note('a', false)] };
  vi.mocked(fetchNotifications).mockImplementation(async (_page, unread) => ({
    data: unread ? server.unread : server.all,
    current_page: 1,
    last_page: 1,
  }));
});
afterEach(() => sessionStore.clear());

describe('NotificationsPage', () => {
  it('lists each notification once; marking one unread does not put it into the cached unread list', async () => {
    mount();
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(2));
    fireEvent.click(screen.getByRole('tab', { name: 'Unread' }));
    await waitFor(() => expect(cachedIds('unread')).toEqual(['a*']));
    fireEvent.click(screen.getByRole('tab', { name: 'All' }));
    const read = await screen.findAllByRole('button', { name: 'Mark unread' });
    // The service is slow to answer: the optimistic state is what shows.
    vi.mocked(markNotificationUnread).mockImplementationOnce(() => new Promise(() => {}));
    fireEvent.click(read[0]!);
    await waitFor(() => expect(cachedIds('all')).toEqual(['a*', 'b*', 'a*']));
    expect(cachedIds('unread')).toEqual(['a*']);
  });

  it.each([
    { result: { failed: 2, incomplete: false }, toast: "error: 2 notifications couldn't be marked as read." },
    { result: { failed: 1, incomplete: true }, toast: "error: 1 notification couldn't be marked as read." },
    { result: { failed: 0, incomplete: true }, toast: 'info: Marked a large batch as read — run it again to finish the rest.' },
  ])('mark all read ending in $result tells "$toast"', async ({ result, toast }) => {
    vi.mocked(markAllNotificationsRead).mockResolvedValueOnce(result);
    mount();
    await screen.findAllByRole('listitem');
    fireEvent.click(screen.getByRole('button', { name: 'Mark all read' }));
    await waitFor(() => expect(toastTexts()).toContain(toast));
  });

  it('a failed delete shows its toast and brings the list back from the service; an empty unread tab is all caught up', async () => {
    vi.mocked(deleteNotification).mockRejectedValueOnce(new ApiError('Nope', 500));
    mount();
    const rows = await screen.findAllByRole('listitem');
    fireEvent.click(within(rows[1]!).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(toastTexts()).toContain('error: Nope'));
    await waitFor(() => expect(cachedIds('all')).toEqual(['a*', 'b', 'a*']));

    server.unread = [];
    queryClient.removeQueries({ queryKey: ['notifications', 'unread'] });
    fireEvent.click(screen.getByRole('tab', { name: 'Unread' }));
    expect(await screen.findByText("You're all caught up")).toBeTruthy();
    expect(screen.getByText('Mentions and comments show up here.')).toBeTruthy();
  });
});
