import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchNotifications, markAllNotificationsRead, markNotificationRead } from '../../foundation/notifications-api';
import { queryClient } from '../../foundation/query-client';
import { notificationSchema, type Me } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { NotificationsPopover } from './NotificationsPopover';

// The machine may be busy: give the page's answers time.
configure({ asyncUtilTimeout: 5_000 });

vi.mock('../../foundation/notifications-api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../foundation/notifications-api')>()),
  fetchNotifications: vi.fn(),
  markNotificationRead: vi.fn(() => Promise.resolve()),
  markAllNotificationsRead: vi.fn(() => Promise.resolve({ failed: 0, incomplete: false })),
}));

const rows = Array.from({ length: 15 }, (_, i) =>
  notificationSchema.parse({
    notification_id: `n${i + 1}`,
    type_id: 2,
    sender_name: `Sender ${i + 1}`,
    chat_group_id: 3,
    chat_group_name: 'Welcome',
    read_at: i < 2 ? null : '2026-03-01T10:00:00Z',
  }),
);

function Frame() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" data-bell="" onClick={() => setOpen((o) => !o)}>
        Bell
      </button>
      <p>Elsewhere</p>
      <NotificationsPopover open={open} onClose={() => setOpen(false)} />
    </>
  );
}

function mount() {
  const root = createRootRoute({ component: Frame });
  const router = createRouter({
    routeTree: root.addChildren([createRoute({ getParentRoute: () => root, path: '$', component: () => null })]),
    history: createMemoryHistory({ initialEntries: ['/home'] }),
  });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

beforeEach(() => {
  queryClient.clear();
  sessionStore.signIn('token', 'member@brindlemoor.test');
  queryClient.setQueryData<Me>(['me'], { user: { id: 1 }, unread_count: 2 } as Me);
  vi.mocked(fetchNotifications).mockResolvedValue({ data: rows, current_page: 1, last_page: 3 });
});
afterEach(() => sessionStore.clear());

describe('NotificationsPopover', () => {
  it('shows 8 of the 15 on the first page and takes the focus', async () => {
    mount();
    const dialog = await screen.findByRole('dialog', { name: 'Notifications' });
    await waitFor(() => expect(within(dialog).getAllByRole('listitem')).toHaveLength(8));
    expect(within(dialog).getByText('Sender 8 mentioned you in Welcome.')).toBeTruthy();
    expect(within(dialog).queryByText('Sender 9 mentioned you in Welcome.')).toBeNull();
    expect(document.activeElement).toBe(dialog);
  });

  it('a press on the bell is not an outside press; one elsewhere closes it and the focus goes back to the bell', async () => {
    mount();
    await screen.findByRole('dialog');
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Bell' }));
    expect(screen.queryByRole('dialog')).not.toBeNull();
    fireEvent.mouseDown(screen.getByText('Elsewhere'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Bell' })));
    // The bell itself toggles it open again.
    fireEvent.click(screen.getByRole('button', { name: 'Bell' }));
    expect(await screen.findByRole('dialog')).toBeTruthy();
  });

  it('Escape closes it without reaching other key handlers', async () => {
    mount();
    await screen.findByRole('dialog');
    const other = vi.fn();
    document.addEventListener('keydown', other);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    document.removeEventListener('keydown', other);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(other).not.toHaveBeenCalled();
  });

  it('a click on an unread row marks it read, closes the popover and opens the chat', async () => {
    const router = mount();
    const dialog = await screen.findByRole('dialog');
    const first = await within(dialog).findByText('Sender 1 mentioned you in Welcome.');
    fireEvent.click(first);
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(markNotificationRead).toHaveBeenCalledWith('n1'));
    await waitFor(() => expect(router.state.location.pathname).toBe('/chat/3'));
    const cached = queryClient.getQueryData<{ pages: { data: { read_at?: string | null }[] }[] }>(['notifications', 'all']);
    expect(cached!.pages[0]!.data[0]!.read_at).toBeTruthy();
  });

  it('"Mark all read" empties the unread state at once and waits while it runs', async () => {
    vi.mocked(markAllNotificationsRead).mockImplementationOnce(() => new Promise(() => {}));
    mount();
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findAllByRole('listitem');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Mark all read' })));
    expect(markAllNotificationsRead).toHaveBeenCalled();
    const cached = queryClient.getQueryData<{ pages: { data: { read_at?: string | null }[] }[] }>(['notifications', 'all']);
    expect(cached!.pages[0]!.data.every((n) => n.read_at)).toBe(true);
    await waitFor(() => expect(within(dialog).getByRole('button', { name: 'Mark all read' }).hasAttribute('disabled')).toBe(true));
  });
});
