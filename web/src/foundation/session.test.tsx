import { act, render } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function freshSession() {
  vi.resetModules();
  return import('./session');
}

describe('sessionStore', () => {
  beforeEach(() => localStorage.clear());

  it('starts from storage and writes both keys on sign-in, removing a null one', async () => {
    localStorage.setItem('tv.token', 'stored-token');
    localStorage.setItem('tv.email', 'Ann@Example.com');
    const { sessionStore } = await freshSession();
    expect(sessionStore.get()).toEqual({ token: 'stored-token', email: 'Ann@Example.com' });

    sessionStore.signIn('new-token', null);
    expect(sessionStore.token()).toBe('new-token');
    expect(localStorage.getItem('tv.token')).toBe('new-token');
    expect(localStorage.getItem('tv.email')).toBeNull();
  });

  it('notifies each subscriber once, in subscription order, and clear while signed out notifies no one', async () => {
    const { sessionStore } = await freshSession();
    const calls: string[] = [];
    const a = () => calls.push('a');
    const b = () => calls.push('b');
    sessionStore.subscribe(a);
    sessionStore.subscribe(b);
    const unsubscribeAgain = sessionStore.subscribe(a);

    sessionStore.clear();
    expect(calls).toEqual([]);

    sessionStore.signIn('t', 'e@example.com');
    expect(calls).toEqual(['a', 'b']);
    const signedIn = sessionStore.get();
    expect(sessionStore.get()).toBe(signedIn);

    unsubscribeAgain();
    sessionStore.clear();
    expect(calls).toEqual(['a', 'b', 'b']);
    expect(sessionStore.get()).toEqual({ token: null, email: null });
    expect(sessionStore.get()).not.toBe(signedIn);
    expect(localStorage.getItem('tv.token')).toBeNull();
  });

  it('keeps working in memory when storage throws', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { sessionStore } = await freshSession();
    expect(sessionStore.get()).toEqual({ token: null, email: null });
    sessionStore.signIn('t', 'e@example.com');
    expect(sessionStore.token()).toBe('t');
  });

  it('useSession re-renders on every change', async () => {
    const { sessionStore, useSession } = await freshSession();
    function Who() {
      const session = useSession();
      return <span>{session.email ?? 'signed out'}</span>;
    }
    const view = render(<Who />);
    expect(view.container.textContent).toBe('signed out');
    act(() => sessionStore.signIn('t', 'ann@example.com'));
    expect(view.container.textContent).toBe('ann@example.com');
    act(() => sessionStore.clear());
    expect(view.container.textContent).toBe('signed out');
  });
});
