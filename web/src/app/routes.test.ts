import { createMemoryHistory, rootRouteId } from '@tanstack/react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markNotificationRead } from '../foundation/notifications-api';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { createAppRouter } from './routes';

vi.mock('../foundation/notifications-api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../foundation/notifications-api')>()),
  markNotificationRead: vi.fn(),
}));
const markRead = vi.mocked(markNotificationRead);

async function open(href: string) {
  const router = createAppRouter(createMemoryHistory({ initialEntries: [href] }));
  await router.load();
  const last = router.state.matches.at(-1);
  return {
    router,
    href: router.state.location.href,
    routeId: last?.routeId,
    search: last?.search as Record<string, unknown> | undefined,
    // Nothing but the root matched: the root frame shows the not-found page.
    notFound: last?.routeId === rootRouteId,
  };
}

describe('the route table', () => {
  beforeEach(() => {
    markRead.mockReset();
    markRead.mockResolvedValue(undefined);
  });
  afterEach(() => {
    sessionStore.clear();
    queryClient.clear();
  });

  it.each<[string, string]>([
    ['/post?post_id=3&post_comment_id=9&comment_id=4', '/post/3?comment=9'],
    ['/post?post_id=12&comment_id=5&parent_id=2', '/post/12?comment=5&parent=2'],
    ['/post?post_id=0', '/home'],
    ['/post', '/home'],
    ['/post?post_id=abc&comment_id=4', '/home'],
    ['/chat?chat_id=5&message_id=0', '/chat/5'],
    ['/chat?chat_id=5&message_id=9&notification_id=n1', '/chat/5?message=9'],
    ['/chat?chat_id=abc', '/chat?chat_id=abc'],
    ['/event?notification_id=n1', '/home'],
    ['/', '/home'],
    ['/login', '/home'],
    ['/index.html', '/home'],
    ['/login?redirect=%2Fchat%2F5%3Fmessage%3D7', '/chat/5?message=7'],
    ['/login?redirect=//x', '/home'],
    ['/login?redirect=%2F%5Cevil.test', '/home'],
    ['/login?redirect=https%3A%2F%2Fevil.test%2F', '/home'],
    ['/settings/display', '/settings/display'],
  ])('signed in, %s lands on %s', async (asked, landed) => {
    sessionStore.signIn('token', 'ann@example.com');
    expect((await open(asked)).href).toBe(landed);
  });

  it.each<[string, string]>([
    ['/chat/42?message=7#m', '/login?redirect=%2Fchat%2F42%3Fmessage%3D7%23m'],
    ['/', '/login?redirect=%2F'],
    ['/index.html', '/login?redirect=%2F'],
    ['/post?post_id=3', '/login?redirect=%2Fpost%3Fpost_id%3D3'],
    ['/magic-link/consume?code=abc', '/magic-link/consume?code=abc'],
  ])('signed out, %s lands on %s', async (asked, landed) => {
    expect((await open(asked)).href).toBe(landed);
  });

  it('pages read only validated search values, numbers in text fields as their text', async () => {
    sessionStore.signIn('token', 'ann@example.com');
    const cases: [string, string, Record<string, unknown>][] = [
      ['/chat/5?message=0', '/authed/chat/$groupId', { message: undefined }],
      ['/chat/5?message=%225%22', '/authed/chat/$groupId', { message: 5 }],
      ['/post/3?comment=%5B1%5D&parent=%227%22', '/authed/post/$postId', { comment: undefined, parent: 7 }],
      ['/partners?q=&id=abc', '/authed/partners', { q: undefined, id: NaN }],
      ['/partners?q=42&id=7', '/authed/partners', { q: '42', id: 7 }],
    ];
    for (const [href, routeId, expected] of cases) {
      const page = await open(href);
      expect(page.routeId).toBe(routeId);
      expect(page.search).toMatchObject(expected);
    }
    sessionStore.clear();
    expect((await open('/login?redirect=//x')).search).toEqual({ redirect: undefined });
    const consume = await open('/magic-link/consume?code=123456&email=ann%40example.com&redirect=//x');
    expect(consume.search).toEqual({ code: '123456', email: 'ann@example.com', redirect: undefined });
  });

  it('an address without a page stays in the router state as not found', async () => {
    sessionStore.signIn('token', 'ann@example.com');
    expect(await open('/nowhere/7?x=1')).toMatchObject({ href: '/nowhere/7?x=1', notFound: true });
    expect(await open('/chat/42?message=7')).toMatchObject({
      href: '/chat/42?message=7',
      routeId: '/authed/chat/$groupId',
      notFound: false,
    });
  });

  it('following a notification link marks it read without waiting, then refreshes the counts', async () => {
    sessionStore.signIn('token', 'ann@example.com');
    let answer!: () => void;
    markRead.mockReturnValueOnce(new Promise<void>((resolve) => (answer = resolve)));
    for (const key of [['me'], ['notifications', 'all'], ['notifications', 'unread'], ['groups', '']]) {
      queryClient.setQueryData(key, {});
    }
    expect((await open('/post?post_id=3&notification_id=123')).href).toBe('/post/3');
    expect(markRead.mock.calls).toEqual([['123']]);
    expect(queryClient.getQueryState(['me'])?.isInvalidated).toBe(false);

    answer();
    await vi.waitFor(() => expect(queryClient.getQueryState(['me'])?.isInvalidated).toBe(true));
    const invalidated = queryClient
      .getQueryCache()
      .getAll()
      .filter((query) => query.state.isInvalidated)
      .map((query) => query.queryKey);
    expect(invalidated).toEqual([['me'], ['notifications', 'all'], ['notifications', 'unread']]);
  });

  it('a failed mark, a missing id and a hover preload neither block nor mark', async () => {
    sessionStore.signIn('token', 'ann@example.com');
    markRead.mockRejectedValueOnce(new Error('offline'));
    expect((await open('/event?notification_id=n1')).href).toBe('/home');
    expect((await open('/chat?chat_id=4&notification_id=')).href).toBe('/chat/4');
    const { router } = await open('/home');
    await router.preloadRoute({ to: '/event', search: { notification_id: 'n2' } });
    expect(markRead.mock.calls).toEqual([['n1']]);
    expect(queryClient.getQueryCache().getAll()).toEqual([]);
  });
});
