import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The page is inside the shell from its first module on.
vi.hoisted(() => {
  Object.defineProperty(window, '__BRINDLEMOOR_SHELL__', {
    configurable: true,
    value: Object.freeze({ os: 'linux', ipc: 'ipc://localhost/' }),
  });
});

vi.mock('../../chat/outbox', () => {
  const outbox = { freeze: vi.fn(), confirmPendingSends: vi.fn(async () => true) };
  return { useOutboxActions: () => outbox };
});

import { installFakeShell, type FakeShell } from '../../shell/testing/fake-shell';
import { UPDATE_CHECK_INTERVAL_MS } from './update-handle';
import { UpdateBanner } from './UpdateBanner';
import { FIRST_CHECK_DELAY_MS } from './use-background-update';

function offer(version: string) {
  return { rid: 1, currentVersion: '0.5.1', version, date: null, notes: '' };
}

describe('update banner', () => {
  let shell: FakeShell;
  beforeEach(async () => {
    // Loaded before the clock is faked: the check loads the updater on first use.
    await import('../../shell/updater');
    vi.useFakeTimers();
    shell = installFakeShell();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('checks after four seconds and then every six hours; "Later" holds when a newer version appears', async () => {
    shell.handle('plugin:updater|check', () => null);
    render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(FIRST_CHECK_DELAY_MS - 1));
    expect(shell.commands('plugin:updater|check')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await vi.waitFor(() => expect(shell.commands('plugin:updater|check')).toHaveLength(1));
    expect(screen.queryByRole('status')).toBeNull();

    shell.handle('plugin:updater|check', () => offer('0.5.2'));
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    await vi.waitFor(() => expect(screen.getByRole('status')).toBeTruthy());
    expect(screen.getByRole('status').textContent).toBe(
      'Brindlemoor 0.5.2 is available. The app restarts after installing.Update and restartLater',
    );

    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByRole('status')).toBeNull();
    shell.handle('plugin:updater|check', () => offer('0.5.3'));
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    await vi.waitFor(() => expect(shell.commands('plugin:updater|check')).toHaveLength(3));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.queryByRole('status')).toBeNull();
  });
});
