import { QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatGroup } from '../../foundation/schemas';
import { queryClient } from '../../foundation/query-client';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { ConfirmDialog } from '../../foundation/ui/ConfirmDialog';
import { useShownState } from './ConnectionBanner';
import { connectionStatus, useConnectionState } from './connection-state';
import { FIND_EVENT, GlobalKeys } from './GlobalKeys';
import { formatLastSync } from './last-sync-text';
import { shortcutGroups } from './shortcuts';
import { switcherItems } from './switcher-items';

installDialogMethods();

// A realtime connection the test drives by hand.
const connection = vi.hoisted(() => {
  const listeners = new Set<(change: { previous: string; current: string }) => void>();
  return {
    state: 'initialized',
    connect: () => {},
    bind: (_event: string, callback: (change: { previous: string; current: string }) => void) => listeners.add(callback),
    unbind: (_event: string, callback: (change: { previous: string; current: string }) => void) => listeners.delete(callback),
    move(current: string) {
      const previous = this.state;
      this.state = current;
      for (const listener of [...listeners]) listener({ previous, current });
    },
  };
});
vi.mock('../../chat/realtime', () => ({ getRealtimeClient: () => ({}), pusherConnectionOf: () => connection }));

describe('connection state', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    connection.state = 'initialized';
    sessionStore.signIn('token', 'ann@example.com');
  });
  afterEach(() => {
    vi.useRealTimers();
    sessionStore.clear();
  });

  it.each([
    [false, false, 'failed', 'connected', null],
    [true, false, 'connected', 'offline', 'network'],
    [true, true, 'initialized', 'connecting', null],
    [true, true, 'unavailable', 'offline', 'socket'],
    [true, true, 'connected', 'connected', null],
  ])('signed in %s, online %s, socket %s → %s (%s)', (signedIn, online, socket, state, cause) => {
    expect(connectionStatus(signedIn, online, socket)).toEqual({ state, cause });
  });

  // The states as the realtime client goes through them; each "connected" after a real
  // interruption fetches everything again, the first connection nothing.
  it.each([
    { name: 'the first connection', states: ['connecting', 'connected'], refetches: 0 },
    { name: 'a first connection after failed tries', states: ['connecting', 'unavailable', 'connecting', 'connected'], refetches: 1 },
    { name: 'a drop and a reconnection', states: ['connecting', 'connected', 'connecting', 'connected'], refetches: 1 },
    {
      name: 'a longer outage',
      states: ['connecting', 'connected', 'connecting', 'unavailable', 'connecting', 'connected'],
      refetches: 1,
    },
    { name: 'two drops', states: ['connecting', 'connected', 'unavailable', 'connected', 'connecting', 'connected'], refetches: 2 },
  ])('$name refetches $refetches time(s)', ({ states, refetches }) => {
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries').mockResolvedValue();
    renderHook(() => useConnectionState());
    for (const state of states) act(() => connection.move(state));
    expect(invalidate).toHaveBeenCalledTimes(refetches);
  });

  it('a drop shorter than the delay shows nothing, yet everything is fetched again when it is back', () => {
    const invalidate = vi.spyOn(queryClient, 'invalidateQueries').mockResolvedValue();
    const { result } = renderHook(() => {
      const live = useConnectionState();
      return { live, shown: useShownState(live.state, live.cause) };
    });
    act(() => connection.move('connecting'));
    act(() => connection.move('connected'));
    expect(invalidate).not.toHaveBeenCalled();
    act(() => connection.move('unavailable'));
    act(() => vi.advanceTimersByTime(3_000));
    act(() => connection.move('connected'));
    act(() => vi.advanceTimersByTime(5_000));
    expect(result.current.shown.state).toBe('connected');
    expect(invalidate).toHaveBeenCalledTimes(1);

    act(() => connection.move('unavailable'));
    act(() => vi.advanceTimersByTime(4_000));
    expect(result.current.shown).toEqual({ state: 'offline', cause: 'socket' });
    invalidate.mockRestore();
  });
});

describe('last sync texts', () => {
  const now = new Date(2026, 11, 16, 15, 0).getTime();
  it.each([
    ['today', new Date(2026, 11, 16, 9, 5).getTime(), /^0?9:05(\s?AM)?$/],
    ['three days ago', new Date(2026, 11, 13, 9, 5).getTime(), /^Sun 0?9:05(\s?AM)?$/],
    ['two weeks ago', new Date(2026, 11, 2, 9, 5).getTime(), /^(2 Dec|Dec 2) 0?9:05(\s?AM)?$/],
  ])('%s', (_name, time, text) => {
    expect(formatLastSync(time, now)).toMatch(text);
  });
});

describe('quick switcher items', () => {
  const groups = [
    { id: 1, name: 'Lounge', description: 'Everyday chat', unread_count: 0 },
    { id: 2, name: 'Design', description: 'Dark patterns talk', unread_count: 3 },
  ] as ChatGroup[];

  it('with no text: unread conversations first, recent partners, all ten pages', () => {
    const items = switcherItems('', groups, [], [{ id: 5, company_name: 'Acorn', location: null, company_logo_full: null }]);
    expect(items.filter((item) => item.section === 'Conversations').map((item) => item.key)).toEqual(['g2', 'g1']);
    expect(items.find((item) => item.key === 'p5')).toMatchObject({ section: 'Recent partners', target: { search: { id: 5, q: 'Acorn' } } });
    expect(items.filter((item) => item.section === 'Go to')).toHaveLength(10);
  });

  it('typing "dark" leaves "Display settings" under Go to, found by its hint', () => {
    const items = switcherItems('  DARK ', groups, [], []);
    expect(items.filter((item) => item.section === 'Go to').map((item) => item.label)).toEqual(['Display settings']);
    expect(items.filter((item) => item.section === 'Conversations').map((item) => item.label)).toEqual(['Design']);
  });
});

describe('window keys', () => {
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
  afterEach(() => sessionStore.clear());

  it('signed out, Ctrl+K is left to the browser; Ctrl+/ shows the shortcuts', () => {
    render(<GlobalKeys />, { wrapper });
    const k = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, cancelable: true });
    window.dispatchEvent(k);
    expect(k.defaultPrevented).toBe(false);
    expect(screen.queryByRole('combobox')).toBeNull();
    act(() => void fireEvent.keyDown(window, { key: '/', ctrlKey: true }));
    expect(screen.getByRole('dialog', { name: 'Keyboard shortcuts' })).toBeTruthy();
  });

  it('the list moves without wrapping and keeps the active item inside it', () => {
    sessionStore.signIn('token', 'ann@example.com');
    queryClient.setQueryData(['groups', ''], { pages: [{ data: [], current_page: 1, last_page: 1 }], pageParams: [1] });
    render(<GlobalKeys />, { wrapper });
    act(() => void fireEvent.keyDown(window, { key: 'k', ctrlKey: true }));
    const input = screen.getByRole('combobox', { name: 'Jump to' });
    const active = () => input.getAttribute('aria-activedescendant');
    expect(active()).toBe('qs-home');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(active()).toBe('qs-home');
    for (let i = 0; i < 12; i++) fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(active()).toBe('qs-alerts');
    fireEvent.change(input, { target: { value: 'set' } });
    expect(active()).toBe('qs-settings');
  });

  it('arrow keys on an empty list leave the first item to arrive active', async () => {
    sessionStore.signIn('token', 'ann@example.com');
    // The cache tells its observers on a later tick.
    const groupsLoaded = (names: string[]) =>
      act(async () => {
        queryClient.setQueryData(['groups', ''], {
          pages: [{ data: names.map((name, i) => ({ id: i + 1, name, unread_count: 0 })), current_page: 1, last_page: 1 }],
          pageParams: [1],
        });
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
    await groupsLoaded([]);
    render(<GlobalKeys />, { wrapper });
    act(() => void fireEvent.keyDown(window, { key: 'k', ctrlKey: true }));
    const input = screen.getByRole('combobox', { name: 'Jump to' });
    const active = () => input.getAttribute('aria-activedescendant');
    fireEvent.change(input, { target: { value: 'quill' } });
    expect(active()).toBeNull();
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    await groupsLoaded(['Quill club', 'Quilling']);
    expect(active()).toBe('qs-g1');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(active()).toBe('qs-g2');
    // The list shortens under the active item: the last one becomes active, and stays
    // so when the list grows again.
    await groupsLoaded(['Quill club']);
    expect(active()).toBe('qs-g1');
    await groupsLoaded(['Quill club', 'Quilling']);
    expect(active()).toBe('qs-g1');
  });

  it.each([
    { open: 'the quick switcher', key: 'k' },
    { open: 'the shortcuts list', key: '/' },
    { open: 'a confirmation', key: null },
  ])('with $open open, Ctrl+F opens no find bar and asks no page', ({ key }) => {
    sessionStore.signIn('token', 'ann@example.com');
    render(
      <>
        <GlobalKeys />
        <ConfirmDialog open={key === null} onClose={() => {}} onConfirm={() => {}} title="Leave group?" />
      </>,
      { wrapper },
    );
    if (key) act(() => void fireEvent.keyDown(window, { key, ctrlKey: true }));
    expect(screen.getByRole('dialog')).toBeTruthy();
    const asked = vi.fn();
    window.addEventListener(FIND_EVENT, asked);
    const f = new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(f));
    window.removeEventListener(FIND_EVENT, asked);
    // Not the engine's own find either.
    expect(f.defaultPrevented).toBe(true);
    expect(asked).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox', { name: 'Find in page' })).toBeNull();
  });

  it('in a browser the shortcuts list has no zoom line; in the shell it has', () => {
    const zoom = (shell: boolean) => shortcutGroups(false, shell)[0]!.items.some((item) => item.label === 'Zoom in, out, reset');
    expect([zoom(false), zoom(true)]).toEqual([false, true]);
  });
});
