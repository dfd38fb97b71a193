import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Post } from '../foundation/schemas';
import { installDialogMethods } from '../foundation/testing/dialog';
import { PostCard } from './PostCard';
import { sortedImages } from './post-images';
import { renderInApp } from './testing/render';

installDialogMethods();

const withImages = (count: number, extra: Partial<Post> = {}): Post =>
  ({
    id: 4, content: 'A walk by the river', is_hidden: false, is_edited: false, is_saved: false,
    user: { id: 2, name: 'Ann Lee', has_emberline: false }, likes_count: 0, liked_by_user: false, comments_count: 1,
    images: Array.from({ length: count }, (_, i) => ({ id: i + 1, order: i, image_path_url: `https://img.test/${i}.jpg` })),
    ...extra,
  }) as Post;

describe('post card', () => {
  it.each([
    [7, false, 6, '+1'],
    [6, false, 6, null],
    [7, true, 7, null],
  ])('%i images (detail %s) show %i tiles, veil %s', async (count, detail, tiles, veil) => {
    await renderInApp(<PostCard post={withImages(count)} detail={detail} />);
    expect(screen.getAllByRole('button', { name: /^Open image/ })).toHaveLength(tiles);
    expect(document.querySelector('.post-card-veil')?.textContent ?? null).toBe(veil);
    expect(screen.getByRole('button', { name: `Open image 1 of ${count}` })).toBeTruthy();
  });

  it('sorts pictures with no order first, equal orders as they came', () => {
    const images = [{ order: 1, image_path_url: 'b' }, { image_path_url: 'a' }, { order: 1, image_path_url: 'c' }];
    expect(sortedImages(images).map((image) => image.image_path_url)).toEqual(['a', 'b', 'c']);
  });

  it('opens the post on a click of the card, but not on a right-click of a picture or the viewer closing', async () => {
    const app = await renderInApp(<PostCard post={withImages(2)} />);
    fireEvent.contextMenu(screen.getByRole('button', { name: 'Open image 1 of 2' }));
    expect(screen.getByRole('menuitem', { name: 'Save image…' })).toBeTruthy();
    fireEvent.click(document.body);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });

    fireEvent.click(screen.getByRole('button', { name: 'Open image 2 of 2' }));
    const viewer = document.querySelector('.ui-lightbox, [role="dialog"][aria-modal]') as HTMLElement;
    fireEvent.click(viewer);
    expect(app.path()).toBe('/');

    expect(screen.getByText('1 comment')).toBeTruthy();
    fireEvent.click(screen.getByText('A walk by the river'));
    await vi.waitFor(() => expect(app.path()).toBe('/post/4'));
  });
});
