import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sessionStore } from '../foundation/session';
import {
  createMessage,
  deleteMessage,
  fetchChatGroup,
  fetchChatGroups,
  fetchChatMentionables,
  fetchMessages,
  markGroupRead,
  markMessagesRead,
  sendTyping,
  setReaction,
  updateMessage,
  updateNotificationLevel,
} from './api';

const socket = vi.hoisted(() => ({ id: null as string | null }));
vi.mock('./realtime', () => ({ realtimeSocketId: () => socket.id }));

interface Sent {
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Headers;
  body: string | undefined;
}

const message = { id: 9, user: { id: 1, name: 'Ada' }, type: 'text', content: 'hi', created_at: '2025-01-01T10:00:00Z' };
const groupsPage = { data: [], current_page: 1, last_page: 1 };
const group = { id: 3, name: 'Welcome' };

let sent: Sent[];
let answer: unknown;

beforeEach(() => {
  sent = [];
  answer = { success: true, data: null };
  socket.id = null;
  sessionStore.signIn('token-a', 'member@brindlemoor.test');
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const address = new URL(url);
    sent.push({
      method: init.method ?? 'GET',
      path: address.pathname.slice(1),
      query: Object.fromEntries(address.searchParams),
      headers: new Headers(init.headers),
      body: typeof init.body === 'string' ? init.body : undefined,
    });
    return new Response(JSON.stringify(answer), { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
});
afterEach(() => sessionStore.clear());

const last = () => sent[sent.length - 1]!;

describe('chat calls', () => {
  it.each([
    ['groups page 1, no search', () => fetchChatGroups(1), groupsPage, 'GET', 'api/chat-groups', { page: '1', per_page: '15', version: '2' }],
    ['groups with search', () => fetchChatGroups(2, 'lounge'), groupsPage, 'GET', 'api/chat-groups', { page: '2', per_page: '15', search: 'lounge', version: '2' }],
    ['one group', () => fetchChatGroup(3), group, 'GET', 'api/chat-groups/3', { messages: '0', version: '2' }],
    ['newest messages', () => fetchMessages(3), { data: [] }, 'GET', 'api/chat-groups/3/messages', { limit: '50', version: '2' }],
    ['messages around', () => fetchMessages(3, { around: 42 }), { data: [] }, 'GET', 'api/chat-groups/3/messages', { limit: '50', around_id: '42', version: '2' }],
    ['messages before, own limit', () => fetchMessages(3, { before: 7 }, 20), { data: [] }, 'GET', 'api/chat-groups/3/messages', { limit: '20', before_id: '7', version: '2' }],
    ['messages after', () => fetchMessages(3, { after: 8 }), { data: [] }, 'GET', 'api/chat-groups/3/messages', { limit: '50', after_id: '8', version: '2' }],
    ['mentionables', () => fetchChatMentionables(3, 'an'), groupsPage, 'GET', 'api/chat-groups/3/mentionable-users', { page: '1', per_page: '15', q: 'an' }],
    ['mentionables, empty query', () => fetchChatMentionables(3, '', 2), groupsPage, 'GET', 'api/chat-groups/3/mentionable-users', { page: '2', per_page: '15' }],
  ])('%s', async (_name, call, data, method, path, query) => {
    answer = data === groupsPage || data === group ? { success: true, data } : data;
    await call();
    expect(last()).toMatchObject({ method, path, query, body: undefined });
  });

  it.each([
    ['level', () => updateNotificationLevel(3, 'mentions'), 'PATCH', 'api/chat-groups/3/notification-level', { level: 'mentions' }, false],
    ['create', () => createMessage(3, { type: 'text', content: 'hi' }), 'POST', 'api/chat-groups/3/messages', { type: 'text', content: 'hi' }, true],
    ['edit', () => updateMessage(3, 9, 'new'), 'PATCH', 'api/chat-groups/3/messages/9', { content: 'new' }, true],
    ['delete', () => deleteMessage(3, 9), 'DELETE', 'api/chat-groups/3/messages/9', undefined, true],
    ['react', () => setReaction(3, 9, '👍'), 'PUT', 'api/chat-groups/3/messages/9/reaction', { emoji: '👍' }, true],
    ['unreact', () => setReaction(3, 9, null), 'DELETE', 'api/chat-groups/3/messages/9/reaction', undefined, true],
    ['typing', () => sendTyping(3), 'POST', 'api/chat-groups/3/typing', undefined, true],
    ['read some', () => markMessagesRead(3, [4, 5]), 'POST', 'api/chat-groups/3/messages/read', { message_ids: [4, 5] }, false],
    ['read all', () => markGroupRead(3), 'POST', 'api/chat-groups/3/read', undefined, false],
  ])('%s: method, path, body and socket header', async (_name, call, method, path, body, withSocket) => {
    answer = { success: true, data: method === 'PUT' || method === 'DELETE' ? { reactions: [] } : message };
    await call();
    expect(last()).toMatchObject({ method, path });
    expect(last().body === undefined ? undefined : JSON.parse(last().body!)).toEqual(body);
    expect(last().headers.has('Content-Type')).toBe(body !== undefined);
    expect(last().headers.get('Authorization')).toBe('Bearer token-a');
    // No connection yet: no header at all, and the call is not held back.
    expect(last().headers.has('X-Socket-ID')).toBe(false);

    socket.id = '123.456';
    await call();
    expect(last().headers.get('X-Socket-ID')).toBe(withSocket ? '123.456' : null);
  });
});

describe('message slices', () => {
  it.each([
    ['no meta', {}, false, false],
    ['meta null', { meta: null }, false, false],
    ['meta not an object', { meta: 'x' }, false, false],
    ['more before only', { meta: { has_more_before: true } }, true, false],
    ['both', { meta: { has_more_before: true, has_more_after: true, limit: 50 } }, true, true],
  ])('%s', async (_name, page, before, after) => {
    answer = { data: [message, { broken: true }], ...page };
    const slice = await fetchMessages(3);
    expect(slice).toEqual({ messages: [expect.objectContaining({ id: 9 })], hasMoreBefore: before, hasMoreAfter: after });
    expect(slice).not.toHaveProperty('missingTarget');
  });

  it('reaction answers keep the valid entries', async () => {
    answer = { success: true, data: { id: 9, reactions: [{ emoji: '👍', count: 2, user_ids: [1, 2] }, { count: 1 }] } };
    await expect(setReaction(3, 9, '👍')).resolves.toEqual({ id: 9, reactions: [{ emoji: '👍', count: 2, user_ids: [1, 2] }] });
    answer = { success: true, data: { reactions: 'none' } };
    await expect(setReaction(3, 9, null)).resolves.toEqual({ reactions: [] });
  });

  it('an aborted page read rejects with the abort, not an API error', async () => {
    const controller = new AbortController();
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) =>
      new Promise((_resolve, reject) => init.signal?.addEventListener('abort', () => reject(init.signal?.reason))),
    );
    const pending = fetchMessages(3, {}, 50, controller.signal);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});
