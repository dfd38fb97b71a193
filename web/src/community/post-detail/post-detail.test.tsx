import { fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Comment, Post } from '../../foundation/schemas';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { renderInApp } from '../testing/render';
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
});
