import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError } from './api-error';
import {
  deleteNotification,
  fetchNotifications,
  markAllNotificationsRead,
  markNotificationRead,
  markNotificationUnread,
} from './notifications-api';
import { sessionStore } from './session';
import { clearFaults, MEMBER_EMAIL, setFaults, stopTestService, tokenFor } from './testing/test-service';

vi.mock('@deployment', async () => (await import('./testing/test-service')).deploymentForTestService());

/** Counts the requests that pass `matches`, and the most in flight at once. */
function watchRequests(matches: (url: string, method: string) => boolean) {
  const realFetch = globalThis.fetch;
  const seen = { total: 0, inFlight: 0, most: 0 };
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    if (!matches(String(url), init?.method ?? 'GET')) return realFetch(url, init);
    seen.total += 1;
    seen.most = Math.max(seen.most, ++seen.inFlight);
    try {
      return await realFetch(url, init);
    } finally {
      seen.inFlight -= 1;
    }
  });
  return seen;
}

const unreadIds = async () => (await fetchNotifications(1, true)).data.map((note) => note.notification_id);

describe('notification calls against the service', () => {
  beforeAll(async () => sessionStore.signIn(await tokenFor(), MEMBER_EMAIL));
  afterEach(clearFaults);
  afterAll(async () => {
    sessionStore.clear();
    await stopTestService();
  });

  it('reads pages of 15, all or unread only', async () => {
    const requests: string[] = [];
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
      requests.push(String(url));
      return realFetch(url, init);
    });
    const all = await fetchNotifications(2, false);
    expect([all.data.length, all.current_page, all.last_page, all.total]).toEqual([15, 2, 3, 36]);
    const unread = await fetchNotifications(1, true);
    expect(unread.data).toHaveLength(12);
    expect(unread.data.every((note) => !note.read_at)).toBe(true);
    expect(requests.map((url) => new URL(url).search)).toEqual(['?page=2&per_page=15', '?page=1&per_page=15&unread=true']);
  });

  it('marks one read and unread again, deletes one, and a missing one is a 404', async () => {
    const [first] = await unreadIds();
    await markNotificationRead(first!);
    expect(await unreadIds()).not.toContain(first);
    await markNotificationUnread(first!);
    expect(await unreadIds()).toContain(first);

    await deleteNotification(first!);
    const gone = await deleteNotification(first!).catch((error: unknown) => error);
    expect(gone).toBeInstanceOf(ApiError);
    expect((gone as ApiError).status).toBe(404);
    await expect(markNotificationRead('no/such id')).rejects.toMatchObject({ status: 404 });
  });

  it('marks all read with one request per unread id, at most four at a time, counting failures', async () => {
    // Leave nine unread, and make two of their read requests fail.
    const ids = await unreadIds();
    for (const id of ids.slice(0, ids.length - 9)) await markNotificationRead(id);
    const nine = await unreadIds();
    expect(nine).toHaveLength(9);
    await setFaults({
      latency_ms: 40,
      latency_path: 'api/notifications/',
      status: [
        { path: `api/notifications/${nine[2]}`, method: 'PATCH', status: 500 },
        { path: `api/notifications/${nine[7]}`, method: 'PATCH', status: 503 },
      ],
    });
    const reads = watchRequests((url, method) => method === 'PATCH' && url.includes('/api/notifications/'));
    await expect(markAllNotificationsRead()).resolves.toEqual({ failed: 2, incomplete: false });
    expect([reads.total, reads.most]).toEqual([9, 4]);
    await clearFaults();
    expect((await unreadIds()).sort()).toEqual([nine[2], nine[7]].sort());
  });

  it('a failing page read rejects the whole call and marks nothing', async () => {
    const before = await unreadIds();
    await setFaults({ status: [{ path: 'api/notifications', method: 'GET', status: 502, times: 1 }] });
    await expect(markAllNotificationsRead()).rejects.toMatchObject({ status: 502 });
    expect(await unreadIds()).toEqual(before);
  });

  it('signed out, every call is refused with 401', async () => {
    const token = sessionStore.token();
    sessionStore.clear();
    await expect(fetchNotifications(1, false)).rejects.toMatchObject({ status: 401 });
    sessionStore.signIn(token, MEMBER_EMAIL);
  });
});

describe('markAllNotificationsRead with a great many pages', () => {
  it.each([
    [1_000, false],
    [1_001, true],
  ])('reads at most 1,000 pages; %d pages give incomplete %s', async (lastPage, incomplete) => {
    const pages: number[] = [];
    const marked: string[] = [];
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      const address = new URL(url);
      if (init?.method === 'PATCH') {
        marked.push(decodeURIComponent(address.pathname.split('/').pop()!));
        return Response.json({ data: null });
      }
      const page = Number(address.searchParams.get('page'));
      pages.push(page);
      const data = page === 1 ? [{ notification_id: 'a' }, { notification_id: 'a' }, { notification_id: 'b', read_at: 'x' }] : [];
      return Response.json({ data: { data, current_page: page, last_page: lastPage } });
    });
    await expect(markAllNotificationsRead()).resolves.toEqual({ failed: 0, incomplete });
    expect(pages).toEqual(Array.from({ length: 1_000 }, (_, index) => index + 1));
    // "a" is listed twice but read once; "b" is read already.
    expect(marked).toEqual(['a']);
  });
});
