import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Comment, Post } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { renderInApp } from '../testing/render';
import { createComment } from '../posts-api';
import { ApiError } from '../../foundation/api-error';
import { PostDetailPage } from './PostDetailPage';

installDialogMethods();

const post = { id: 1, content: 'A post', is_hidden: false, images: [], user: { id: 2, name: 'Bea Okafor', has_emberline: false },
  likes_count: 0, liked_by_user: false, comments_count: 1, is_edited: false, is_saved: false } as Post;
const comment = { id: 9, post_id: 1, parent_id: null, content: 'Nice one', user: { id: 3, name: 'Cal Rivers', has_emberline: false },
  children: [], is_edited: false } as Comment;

vi.mock('../posts-api', async (original) => ({
  ...(await original<typeof import('../posts-api')>()),
  fetchPost: async () => post,
  fetchComments: async () => ({ data: [comment], current_page: 1, last_page: 1 }),
  createComment: vi.fn(),
}));

// No request leaves the test: the signed-in member is known without asking.
vi.mock('../../foundation/me', () => ({ useMe: () => ({ data: { user: { id: 4 } } }) }));

beforeEach(() => sessionStore.signIn('token', 'ann@example.com'));
afterEach(() => sessionStore.clear());

describe('post page', () => {
  it('cancelling a reply goes back to the top-level box with its own draft', async () => {
    await renderInApp(<PostDetailPage />, { at: '/post/1', path: '/post/$postId' });
    const root = await screen.findByPlaceholderText('Write a comment…');
    fireEvent.change(root, { target: { value: 'my root words' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Reply' }));
    const reply = await screen.findByPlaceholderText('Reply to Cal…');
    expect((reply as HTMLTextAreaElement).value).toBe('');
    fireEvent.change(reply, { target: { value: 'my reply words' } });
    expect(screen.getByText('Cal Rivers', { selector: 'strong' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel reply' }));
    await waitFor(() => expect((screen.getByPlaceholderText('Write a comment…') as HTMLTextAreaElement).value).toBe('my root words'));
  });

  it.each([
    ['refused, then the member answers someone', false],
    ['refused after the member moved on to answer someone', true],
  ])('a comment %s: its error stays with its own box', async (_name, moveFirst) => {
    let refuse!: () => void;
    vi.mocked(createComment).mockImplementationOnce(
      () => new Promise((_resolve, reject) => (refuse = () => reject(new ApiError('Slow down a little.', 429)))),
    );
    await renderInApp(<PostDetailPage />, { at: '/post/1', path: '/post/$postId' });
    const root = await screen.findByPlaceholderText('Write a comment…');
    fireEvent.change(root, { target: { value: 'too fast' } });
    fireEvent.click(screen.getByRole('button', { name: 'Post' }));
    await waitFor(() => expect(createComment).toHaveBeenCalled());
    if (!moveFirst) {
      refuse();
      await screen.findByText('Slow down a little.');
    }
    fireEvent.click(screen.getByRole('button', { name: 'Reply' }));
    await screen.findByPlaceholderText('Reply to Cal…');
    if (moveFirst) await act(async () => refuse());
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(screen.queryByText('Slow down a little.')).toBeNull();
    // Still there once the member is back at the box it came from.
    fireEvent.click(screen.getByRole('button', { name: 'Cancel reply' }));
    await screen.findByText('Slow down a little.');
  });
});
