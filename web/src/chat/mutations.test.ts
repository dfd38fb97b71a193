import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../foundation/api-error';
import { queryClient } from '../foundation/query-client';
import { getToasts } from '../foundation/toast';
import { deleteMessage, setReaction, updateMessage } from './api';
import { findCachedMessage, updateMessageEverywhere } from './cache-editors';
import { deleteForEveryone, editMessage, toggleReaction } from './mutations';
import type { Message } from '../foundation/schemas';
import { messagesKey, type MessagesData } from './keys';
import { cachedMessages, deferred, message, putMessages, slice } from './testing/chat-fixtures';
import { bumpMessageVersion, isDeletedLocally } from './versions';

vi.mock('./api', () => ({ setReaction: vi.fn(), updateMessage: vi.fn(), deleteMessage: vi.fn(), fetchMessages: vi.fn() }));
vi.mock('./voice/player', () => ({ stopVoiceNoteFor: vi.fn() }));


const lastToast = () => getToasts().at(-1)?.message;
const failure = () => new ApiError('500 Internal Server Error', 500);
// Ids are fresh per test: the version registry lives for the page.
let nextId = 1000;

beforeEach(() => {
  queryClient.clear();
  vi.clearAllMocks();
});
afterEach(() => queryClient.clear());

describe('toggleReaction', () => {
  it('shows the reaction at once and takes the service’s list', async () => {
    const id = nextId++;
    putMessages(1, [{ ...slice([]), messages: [message(id)] }]);
    const answer = deferred<{ reactions: { emoji: string; count: number; user_ids: number[] }[] }>();
    vi.mocked(setReaction).mockReturnValueOnce(answer.promise);
    const done = toggleReaction(1, message(id), 5, '❤️');
    expect(findCachedMessage(1, id)!.reactions).toEqual([{ emoji: '❤️', count: 1, user_ids: [5] }]);
    answer.resolve({ reactions: [{ emoji: '❤️', count: 2, user_ids: [5, 6] }] });
    await done;
    expect(findCachedMessage(1, id)!.reactions).toEqual([{ emoji: '❤️', count: 2, user_ids: [5, 6] }]);
  });

  it('puts the old reactions back on failure, unless a realtime change came meanwhile', async () => {
    for (const realtimeMeanwhile of [false, true]) {
      const id = nextId++;
      const old = [{ emoji: '👍', count: 1, user_ids: [9] }];
      putMessages(1, [{ ...slice([]), messages: [message(id, { reactions: old })] }]);
      const answer = deferred<never>();
      vi.mocked(setReaction).mockReturnValueOnce(answer.promise);
      const done = toggleReaction(1, message(id), 5, '❤️');
      const live = [{ emoji: '😂', count: 3, user_ids: [1, 2, 3] }];
      if (realtimeMeanwhile) {
        bumpMessageVersion(id);
        updateMessageEverywhere(1, id, (m) => ({ ...m, reactions: live }));
      }
      answer.reject(failure());
      await done;
      expect(findCachedMessage(1, id)!.reactions).toEqual(realtimeMeanwhile ? live : old);
      expect(lastToast()).toBe('500 Internal Server Error');
    }
  });

  it('ignores a deleted message', async () => {
    const id = nextId++;
    await toggleReaction(1, message(id, { is_deleted: true }), 5, '👍');
    expect(setReaction).not.toHaveBeenCalled();
  });

  it('applies only the second of two overlapping toggles', async () => {
    const id = nextId++;
    putMessages(1, [{ ...slice([]), messages: [message(id)] }]);
    const first = deferred<{ reactions: never[] }>();
    const second = deferred<{ reactions: { emoji: string; count: number; user_ids: number[] }[] }>();
    vi.mocked(setReaction).mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const one = toggleReaction(1, message(id), 5, '👍');
    const two = toggleReaction(1, message(id), 5, '❤️');
    second.resolve({ reactions: [{ emoji: '❤️', count: 1, user_ids: [5] }] });
    await two;
    first.resolve({ reactions: [] });
    await one;
    expect(findCachedMessage(1, id)!.reactions).toEqual([{ emoji: '❤️', count: 1, user_ids: [5] }]);
  });
});

describe('editMessage', () => {
  const preview = { url: 'https://example.test/a', title: 'A page' };

  it.each([
    { content: 'same text', keeps: true },
    { content: 'new text', keeps: false },
  ])('keeps the link preview only when the text stays the same ($content)', async ({ content, keeps }) => {
    const id = nextId++;
    putMessages(1, [{ ...slice([]), messages: [message(id, { content: 'same text', link_preview: preview, edited_at: null })] }]);
    const answer = deferred<never>();
    vi.mocked(updateMessage).mockReturnValueOnce(answer.promise);
    const done = editMessage(1, message(id), content);
    expect(findCachedMessage(1, id)!.content).toBe(content);
    expect(findCachedMessage(1, id)!.edited_at).not.toBeNull();
    expect(findCachedMessage(1, id)!.link_preview !== null).toBe(keeps);
    answer.reject(failure());
    await expect(done).rejects.toBeInstanceOf(ApiError);
    expect(findCachedMessage(1, id)).toMatchObject({ content: 'same text', edited_at: null, link_preview: preview });
  });

  it('leaves a realtime update that came during a failed edit, and still says so', async () => {
    const id = nextId++;
    putMessages(1, [{ ...slice([]), messages: [message(id, { content: 'before' })] }]);
    const answer = deferred<never>();
    vi.mocked(updateMessage).mockReturnValueOnce(answer.promise);
    const done = editMessage(1, message(id), 'mine');
    bumpMessageVersion(id);
    updateMessageEverywhere(1, id, (m) => ({ ...m, content: 'from elsewhere' }));
    answer.reject(failure());
    await expect(done).rejects.toThrow();
    expect(findCachedMessage(1, id)!.content).toBe('from elsewhere');
    expect(lastToast()).toBe('500 Internal Server Error');
  });

  it('a refetch of the pages on its way when the edit shows does not undo it, and is asked again after it', async () => {
    const id = nextId++;
    const before = { ...slice([]), messages: [message(id, { content: 'before' })] };
    putMessages(1, [before]);
    const stale = deferred<MessagesData>();
    const queryFn = vi.fn().mockReturnValueOnce(stale.promise).mockImplementationOnce(async () => cachedMessages(1)!);
    void queryClient.fetchQuery({ queryKey: messagesKey(1), queryFn, staleTime: 0 });
    const answer = deferred<Message>();
    vi.mocked(updateMessage).mockReturnValueOnce(answer.promise);
    const done = editMessage(1, message(id), 'mine');
    // The pages read before the edit arrive late.
    stale.resolve({ pages: [before], pageParams: [{}] });
    await vi.waitFor(() => expect(queryClient.getQueryState(messagesKey(1))?.fetchStatus).toBe('idle'));
    expect(findCachedMessage(1, id)!.content).toBe('mine');
    expect(queryFn).toHaveBeenCalledTimes(1);
    answer.resolve(message(id, { content: 'mine', edited_at: '2024-05-01T10:00:00Z' }));
    await done;
    await vi.waitFor(() => expect(queryFn).toHaveBeenCalledTimes(2));
    expect(findCachedMessage(1, id)).toMatchObject({ content: 'mine', edited_at: '2024-05-01T10:00:00Z' });
  });

  it('merges the service’s copy on success', async () => {
    const id = nextId++;
    putMessages(1, [{ ...slice([]), messages: [message(id, { is_read: true })] }]);
    vi.mocked(updateMessage).mockResolvedValueOnce(message(id, { content: 'served', link_preview: preview, is_read: null }));
    await editMessage(1, message(id), 'served');
    expect(findCachedMessage(1, id)).toMatchObject({ content: 'served', link_preview: preview, is_read: true });
  });
});

describe('deleteForEveryone', () => {
  function withQuotes(id: number) {
    const quote = { id, user: { id: 2, name: 'Bea' }, type: 'text', content: 'original' };
    const quoting = [nextId++, nextId++, nextId++];
    putMessages(1, [
      {
        ...slice([]),
        messages: [
          message(id, { content: 'original', reactions: [{ emoji: '👍', count: 1, user_ids: [3] }] }),
          ...quoting.map((q) => message(q, { reply_to: quote })),
        ],
      },
    ]);
    return quoting;
  }

  it('restores the message and its quotes when the delete fails, except a quote edited meanwhile', async () => {
    const id = nextId++;
    const [a, b, c] = withQuotes(id) as [number, number, number];
    const answer = deferred<never>();
    vi.mocked(deleteMessage).mockReturnValueOnce(answer.promise);
    const done = deleteForEveryone(1, message(id));
    expect(findCachedMessage(1, id)!.is_deleted).toBe(true);
    expect([a, b, c].map((q) => findCachedMessage(1, q)!.reply_to!.is_deleted)).toEqual([true, true, true]);
    // A realtime edit of one quoting message while the delete is out.
    bumpMessageVersion(b);
    updateMessageEverywhere(1, b, (m) => ({ ...m, content: 'edited meanwhile' }));
    answer.reject(failure());
    await done;
    expect(findCachedMessage(1, id)).toMatchObject({ is_deleted: false, content: 'original', reactions: [{ emoji: '👍' }] });
    expect(findCachedMessage(1, a)!.reply_to).toMatchObject({ is_deleted: false, content: 'original' });
    expect(findCachedMessage(1, b)!.reply_to).toMatchObject({ is_deleted: true, content: null });
    expect(findCachedMessage(1, c)!.reply_to).toMatchObject({ is_deleted: false, content: 'original' });
    expect(lastToast()).toBe('500 Internal Server Error');
  });

  it('restores nothing when the message changed during the failed request', async () => {
    const id = nextId++;
    const [a] = withQuotes(id) as [number];
    const answer = deferred<never>();
    vi.mocked(deleteMessage).mockReturnValueOnce(answer.promise);
    const done = deleteForEveryone(1, message(id));
    bumpMessageVersion(id);
    answer.reject(new ApiError('Network error. Check your connection.', 0));
    await done;
    expect(findCachedMessage(1, id)!.is_deleted).toBe(true);
    expect(findCachedMessage(1, a)!.reply_to!.is_deleted).toBe(true);
  });

  it('after a successful delete, later reactions for the message change nothing', async () => {
    const id = nextId++;
    withQuotes(id);
    vi.mocked(deleteMessage).mockResolvedValueOnce(undefined);
    await deleteForEveryone(1, message(id));
    expect(isDeletedLocally(id)).toBe(true);
    await toggleReaction(1, message(id), 5, '👍');
    expect(setReaction).not.toHaveBeenCalled();
    await deleteForEveryone(1, message(id));
    expect(deleteMessage).toHaveBeenCalledTimes(1);
    expect(findCachedMessage(1, id)!.reactions).toEqual([]);
  });
});
