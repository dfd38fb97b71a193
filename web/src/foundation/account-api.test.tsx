import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deleteAccount, fetchMe, meKey, sendMagicLink, swapCodeForToken, updateProfile } from './account-api';
import { ApiError, errorMessage } from './api-error';
import { fetchFaqs, fetchPerks } from './help-api';
import { needsOnboarding, useMe, useUpdateProfile } from './me';
import { queryClient } from './query-client';
import type { User } from './schemas';
import { sessionStore } from './session';
import {
  clearFaults,
  faults,
  mailedCode,
  MEMBER_EMAIL,
  serviceCall,
  setFaults,
  stopTestService,
  tokenFor,
} from './testing/test-service';

vi.mock('@deployment', async () => (await import('./testing/test-service')).deploymentForTestService());

const WAIT = { timeout: 10_000 };

async function signInAs(email = MEMBER_EMAIL) {
  sessionStore.signIn(await tokenFor(email), email);
}

afterEach(async () => {
  sessionStore.clear();
  await clearFaults();
});
afterAll(stopTestService);

describe('sign-in', () => {
  it('a mailed code gives a token; the session takes the address as the account spells it', async () => {
    const signedIn = vi.fn();
    const unsubscribe = sessionStore.subscribe(signedIn);
    await sendMagicLink('MEMBER@Brindlemoor.test');
    const code = (await serviceCall('GET', `_dev/mailbox?email=${MEMBER_EMAIL}`)).body.data.code as string;
    const user = await swapCodeForToken('MEMBER@Brindlemoor.test', code);
    expect([user.id, user.name, user.email]).toEqual([1, 'Ada Member', MEMBER_EMAIL]);
    expect(sessionStore.get().email).toBe(MEMBER_EMAIL);
    expect(signedIn).toHaveBeenCalledTimes(1);
    expect((await fetchMe()).user.email).toBe(MEMBER_EMAIL);
    unsubscribe();
  });

  it('a wrong code is refused without touching the session; a bad address is a field error', async () => {
    await signInAs();
    const token = sessionStore.token();
    await mailedCode('bea@brindlemoor.test');
    const refused = await swapCodeForToken('bea@brindlemoor.test', 'WRONG123').catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(ApiError);
    expect((refused as ApiError).status).toBe(401);
    expect(errorMessage(refused)).toBe('This sign-in code is not valid. Check it or request a new link.');
    expect(sessionStore.token()).toBe(token);

    const invalid = await sendMagicLink('not an address').catch((error: unknown) => error);
    expect([(invalid as ApiError).status, errorMessage(invalid)]).toEqual([422, 'The email must be a valid email address.']);
  });
});

describe('the member’s record', () => {
  beforeEach(() => signInAs());

  it('reads and updates the profile; a refused update carries its field error', async () => {
    const me = await fetchMe();
    expect(me.unread_count).toBe(12);
    const updated = await updateProfile({ job_title: 'Founder', notify_promotions: 1 });
    expect([updated.user.job_title, updated.user.notify_promotions]).toEqual(['Founder', true]);
    const refused = await updateProfile({ name: '  ' }).catch((error: unknown) => error);
    expect([(refused as ApiError).status, errorMessage(refused)]).toEqual([422, 'The name field is required.']);
  });

  it('a token the service does not know is answered 401 and the session is cleared', async () => {
    sessionStore.signIn('stale-token', MEMBER_EMAIL);
    await expect(fetchMe()).rejects.toMatchObject({ status: 401 });
    expect(sessionStore.get()).toEqual({ token: null, email: null });
  });

  it('deleting the account ends its token', async () => {
    await signInAs('lou@brindlemoor.test');
    await deleteAccount();
    await expect(fetchMe()).rejects.toMatchObject({ status: 401 });
  });

  it('help questions and perks', async () => {
    const faqs = await fetchFaqs();
    expect(faqs).toHaveLength(5);
    expect(faqs.every((faq) => faq.question !== '' && typeof faq.answer === 'string')).toBe(true);
    const perks = await fetchPerks();
    expect(perks.perks).toContain('Early access to every event');
    expect(Array.isArray(perks.limits)).toBe(true);
  });
});

describe('useMe and useUpdateProfile', () => {
  let client: QueryClient;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  // Retries follow the hook's rule; only their wait is shortened here.
  beforeEach(() => {
    client = new QueryClient({ defaultOptions: { queries: { retryDelay: 1 } } });
  });
  afterEach(() => client.clear());

  it('asks nothing while signed out and loads once a token exists', async () => {
    const spy = vi.spyOn(globalThis, 'fetch');
    const { result } = renderHook(() => useMe(), { wrapper });
    expect(result.current.fetchStatus).toBe('idle');
    expect(spy).not.toHaveBeenCalled();
    await act(() => signInAs());
    await waitFor(() => expect(result.current.data?.user.email).toBe(MEMBER_EMAIL), WAIT);
  });

  it.each([
    [404, 3],
    [500, 3],
    [403, 1],
    [401, 1],
  ])('a %d answer is tried %d times in all', async (status, attempts) => {
    await signInAs();
    await setFaults({ status: [{ path: 'api/users', method: 'GET', status, times: 5 }] });
    const { result } = renderHook(() => useMe(), { wrapper });
    await waitFor(() => expect(result.current.isError).toBe(true), WAIT);
    expect(result.current.failureCount).toBe(attempts);
    expect((await faults()).status[0]!.remaining).toBe(5 - attempts);
  });

  // The tray's count comes from this poll, and the window in the tray is a hidden page.
  it('polls every 60 s while the page is hidden, and follows the service', async () => {
    await signInAs();
    const token = sessionStore.token()!;
    const { result } = renderHook(() => useMe(), { wrapper });
    await waitFor(() => expect(result.current.data).toBeDefined(), WAIT);
    const before = result.current.data!.unread_count;
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    try {
      vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
      // Re-armed under the fake clock by the next update of the query.
      await act(() => result.current.refetch());
      // Another device reads one more notification, or marks one unread again.
      const list = await serviceCall('GET', 'api/notifications?page=1&per_page=15', { token });
      const unread = list.body.data.data.find((n: { read_at: string | null }) => n.read_at === null);
      const read = list.body.data.data.find((n: { read_at: string | null }) => n.read_at !== null);
      const changed = unread ?? read;
      await serviceCall('PATCH', `api/notifications/${changed.notification_id}`, { token, body: { status: unread ? 1 : 2 } });
      const after = before + (unread ? -1 : 1);
      await act(async () => vi.advanceTimersByTime(60_000));
      vi.useRealTimers();
      await waitFor(() => expect(result.current.data?.unread_count).toBe(after), WAIT);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });

  it('a profile update writes the answered record into ["me"]', async () => {
    await signInAs();
    const { result } = renderHook(() => useUpdateProfile(), { wrapper });
    await act(() => result.current.mutateAsync({ company: 'Brindle & Co' }));
    expect(client.getQueryData<{ user: User }>(meKey())?.user.company).toBe('Brindle & Co');
  });
});

describe('the query client’s own retry rule', () => {
  it.each([
    [422, 1],
    [503, 3],
  ])('a %d answer is tried %d times in all', async (status, attempts) => {
    await signInAs();
    await setFaults({ status: [{ path: 'api/faqs', method: 'GET', status, times: 5 }] });
    await expect(queryClient.fetchQuery({ queryKey: ['faqs'], queryFn: fetchFaqs, retryDelay: 1 })).rejects.toMatchObject({
      status,
    });
    expect((await faults()).status[0]!.remaining).toBe(5 - attempts);
    queryClient.clear();
  });
});

describe('needsOnboarding', () => {
  const complete = { name: 'Ada', accept_terms_and_privacy: true, profile_complete: true } as User;
  it.each([
    [complete, false],
    [{ ...complete, profile_complete: false }, true],
    [{ ...complete, accept_terms_and_privacy: false }, true],
    [{ ...complete, name: '' }, true],
    [{ ...complete, name: null }, true],
    [undefined, false],
  ])('%j: %s', (user, expected) => {
    expect(needsOnboarding(user)).toBe(expected);
  });
});
