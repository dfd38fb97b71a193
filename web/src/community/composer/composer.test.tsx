import { act, createEvent, fireEvent, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import 'fake-indexeddb/auto';
import { encodeMentions } from '../../foundation/mentions';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { getToasts } from '../../foundation/toast';
import type { Post } from '../../foundation/schemas';
import { renderInApp } from '../testing/render';
import { EditPostDialog, postChanges } from './EditPostDialog';
import { NewPostComposer } from './NewPostComposer';
import { roomMessage } from './photo-drafts';
import { postMentionQuery } from './post-mentions';
import { PostTextField, type PostBody } from './PostTextField';

const upload = vi.hoisted(() => vi.fn());
vi.mock('../../foundation/uploads', () => ({ uploadFile: upload }));
vi.mock('../posts-api', async (original) => ({
  ...(await original<typeof import('../posts-api')>()),
  fetchCategories: () => Promise.resolve([{ id: 2, name: 'News' }, { id: 3, name: 'Events' }]),
  createPost: vi.fn(),
  fetchMentionableUsers: () =>
    Promise.resolve({
      data: [
        { id: 1, name: 'Ann Lee' },
        { id: 2, name: 'Bea Chen' },
        { id: 3, name: 'Cal Moor' },
      ],
      current_page: 1,
      last_page: 1,
    }),
}));

installDialogMethods();
beforeAll(() => {
  URL.createObjectURL = (() => `blob:${Math.random()}`) as typeof URL.createObjectURL;
  URL.revokeObjectURL = () => {};
});
beforeEach(() => sessionStore.signIn('token', `writer${Math.random()}@example.com`));
afterEach(() => {
  sessionStore.clear();
  upload.mockReset();
});

const image = (name: string) => new File(['x'], name, { type: 'image/png' });

describe('mention queries while writing a post', () => {
  it.each([
    ['@', ''],
    ['hello @an', 'an'],
    ['hi @Ann Lee', 'Ann Lee'],
    ["@o'brien-smith", "o'brien-smith"],
    ['mail a@b', null],
    ['@one two three four', null],
    ['word@', null],
  ])('%j opens %j', (text, query) => {
    expect(postMentionQuery(text)).toBe(query);
  });
});

describe('keys while the mention picker is open', () => {
  function Field({ onSubmit }: { onSubmit: () => void }) {
    const [body, setBody] = useState<PostBody>({ text: '', mentions: [] });
    return <PostTextField body={body} onChange={setBody} onSubmit={onSubmit} onPasteImages={() => {}} />;
  }
  // As a keyboard presses them: down, then up again, each read back by the field.
  const press = (field: HTMLElement, key: string, modifiers: { ctrlKey?: boolean; metaKey?: boolean } = {}) => {
    fireEvent.keyDown(field, { key, ...modifiers });
    fireEvent.keyUp(field, { key, ...modifiers });
  };

  it.each([
    { keys: ['Enter'], text: '@Ann Lee ' },
    { keys: ['ArrowDown', 'Enter'], text: '@Bea Chen ' },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowUp', 'Tab'], text: '@Bea Chen ' },
    { keys: ['ArrowUp', 'Enter'], text: '@Ann Lee ' },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'], text: '@Cal Moor ' },
  ])('$keys picks $text', async ({ keys, text }) => {
    const onSubmit = vi.fn();
    await renderInApp(<Field onSubmit={onSubmit} />);
    const field = screen.getByRole('textbox', { name: 'Post text' }) as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: '@' } });
    fireEvent.keyUp(field, { key: '@' });
    await screen.findByRole('option', { name: 'Cal Moor' });
    for (const key of keys) press(field, key);
    await waitFor(() => expect(field.value).toBe(text));
    expect(screen.queryByRole('listbox', { name: 'People to mention' })).toBeNull();
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('a picked member stays mentioned with a digit typed right after the name, and only there', async () => {
    let latest: PostBody = { text: '', mentions: [] };
    function Tracked() {
      const [body, setBody] = useState<PostBody>(latest);
      latest = body;
      return <PostTextField body={body} onChange={setBody} onSubmit={() => {}} onPasteImages={() => {}} />;
    }
    await renderInApp(<Tracked />);
    const field = screen.getByRole('textbox', { name: 'Post text' }) as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: 'Thanks @' } });
    fireEvent.keyUp(field, { key: '@' });
    await screen.findByRole('option', { name: 'Ann Lee' });
    press(field, 'Enter');
    await waitFor(() => expect(field.value).toBe('Thanks @Ann Lee '));
    for (const value of ['Thanks @Ann Lee', 'Thanks @Ann Lee2', 'Thanks @Ann Lee2, @Ann Leeds']) fireEvent.change(field, { target: { value } });
    expect(encodeMentions(latest.text, latest.mentions)).toBe('Thanks @[1:Ann Lee]2, @Ann Leeds');
  });

  it.each([{ ctrlKey: true }, { metaKey: true }])('%o with Enter closes the picker and sends', async (modifier) => {
    const onSubmit = vi.fn();
    await renderInApp(<Field onSubmit={onSubmit} />);
    const field = screen.getByRole('textbox', { name: 'Post text' }) as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: 'Hello @' } });
    fireEvent.keyUp(field, { key: '@' });
    await screen.findByRole('option', { name: 'Ann Lee' });
    press(field, 'ArrowDown');
    fireEvent.keyDown(field, { key: 'Enter', ...modifier });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(field.value).toBe('Hello @');
    await waitFor(() => expect(screen.queryByRole('listbox', { name: 'People to mention' })).toBeNull());
  });
});

describe('room for photos', () => {
  it.each([
    [2, 'Only 2 more photos fit — a post holds 10.'],
    [1, 'Only 1 more photo fits — a post holds 10.'],
    [0, 'A post holds 10 photos.'],
  ])('with room for %i', (room, text) => {
    expect(roomMessage(room)).toBe(text);
  });

  it('8 photos and 5 more dropped adds 2 and says so; Post waits for the uploads', async () => {
    const pending: Array<(path: string) => void> = [];
    upload.mockImplementation(() => new Promise<string>((resolve) => pending.push(resolve)));
    await renderInApp(<NewPostComposer open onClose={() => {}} />);
    const body = document.querySelector('.post-composer-body')!;
    await waitFor(() => expect(screen.getByRole('button', { name: /Add photos/ })).not.toHaveProperty('disabled', true), { timeout: 5000 });
    fireEvent.drop(body, { dataTransfer: { files: Array.from({ length: 8 }, (_, i) => image(`${i}.png`)), types: ['Files'] } });
    fireEvent.drop(body, { dataTransfer: { files: Array.from({ length: 5 }, (_, i) => image(`n${i}.png`)), types: ['Files'] } });
    expect(document.querySelectorAll('.post-photo-tile')).toHaveLength(10);
    expect(getToasts().at(-1)?.message).toBe('Only 2 more photos fit — a post holds 10.');
    const post = screen.getByRole('button', { name: 'Post' });
    expect(post).toHaveProperty('disabled', true);
    await act(async () => pending.forEach((resolve, i) => resolve(`uploads/${i}.png`)));
    expect(post).toHaveProperty('disabled', false);
  });

  it.each([
    ['its title', () => screen.getByRole('heading', { name: 'New post' })],
    ['the text field', () => screen.getByRole('textbox', { name: 'Post text' })],
    ['the footer', () => document.querySelector('.post-composer-footer')!],
    ['a footer button', () => screen.getByRole('button', { name: 'Cancel' })],
  ])('files dragged over %s show the overlay, and dropped there they are added', async (_name, where) => {
    upload.mockImplementation(() => new Promise<string>(() => {}));
    await renderInApp(<NewPostComposer open onClose={() => {}} />);
    await waitFor(() => expect(screen.getByRole('button', { name: /Add photos/ })).not.toHaveProperty('disabled', true), { timeout: 5000 });
    const target = where();
    fireEvent.dragEnter(target, { dataTransfer: { types: ['Files'] } });
    fireEvent.dragOver(target, { dataTransfer: { types: ['Files'] } });
    expect(screen.getByText('Drop photos to add')).toBeTruthy();
    fireEvent.drop(target, { dataTransfer: { files: [image('a.png'), image('b.png')], types: ['Files'] } });
    expect(screen.queryByText('Drop photos to add')).toBeNull();
    expect(document.querySelectorAll('.post-photo-tile')).toHaveLength(2);
  });

  it('the overlay goes when the drag leaves the dialog, not when it moves within it', async () => {
    await renderInApp(<NewPostComposer open onClose={() => {}} />);
    const title = screen.getByRole('heading', { name: 'New post' });
    const footer = document.querySelector('.post-composer-footer')!;
    // This document has no drag events of its own, so the one that leaves is made by hand.
    const leave = (from: Element, to: Element) => {
      const event = createEvent.dragLeave(from, { dataTransfer: { types: ['Files'] } });
      Object.defineProperty(event, 'relatedTarget', { value: to });
      fireEvent(from, event);
    };
    fireEvent.dragOver(title, { dataTransfer: { types: ['Files'] } });
    leave(title, footer);
    expect(screen.getByText('Drop photos to add')).toBeTruthy();
    leave(footer, document.body);
    expect(screen.queryByText('Drop photos to add')).toBeNull();
  });

  it('a failed upload keeps Post disabled until retried', async () => {
    upload.mockRejectedValueOnce(new Error('offline')).mockResolvedValueOnce('uploads/a.png');
    await renderInApp(<NewPostComposer open onClose={() => {}} />);
    await waitFor(() => expect(screen.getByRole('button', { name: /Add photos/ })).not.toHaveProperty('disabled', true), { timeout: 5000 });
    fireEvent.drop(document.querySelector('.post-composer-body')!, { dataTransfer: { files: [image('a.png')], types: ['Files'] } });
    const retry = await screen.findByRole('button', { name: 'Failed · retry' });
    expect(screen.getByRole('button', { name: 'Post' })).toHaveProperty('disabled', true);
    fireEvent.click(retry);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Post' })).toHaveProperty('disabled', false));
  });
});

describe('the edit dialog at its start', () => {
  const edited = (extra: Partial<Post>) =>
    ({ id: 9, content: 'Hello', is_hidden: false, user: { id: 1, name: 'Ann' }, images: [], ...extra }) as unknown as Post;

  it.each([
    { name: 'the category record', extra: { category: { id: 3, name: 'Events' }, post_category_id: null }, shown: '3' },
    { name: 'the record over the id', extra: { category: { id: 3, name: 'Events' }, post_category_id: 2 }, shown: '3' },
    { name: 'the id without a record', extra: { category: null, post_category_id: 2 }, shown: '2' },
    { name: 'neither', extra: {}, shown: '' },
  ])('takes its category from $name, and Save waits for a change', async ({ extra, shown }) => {
    await renderInApp(<EditPostDialog post={edited(extra)} open onClose={() => {}} />);
    const select = screen.getByRole('combobox', { name: 'Category' }) as HTMLSelectElement;
    await screen.findByRole('option', { name: 'Events' });
    expect(select.value).toBe(shown);
    expect(screen.getByRole('button', { name: 'Save' })).toHaveProperty('disabled', true);
  });

  it('shows the pictures in their order, a missing order as 0', async () => {
    const images = [
      { id: 1, order: 2, image_path_url: 'https://img.test/c.jpg' },
      { id: 2, order: 1, image_path_url: 'https://img.test/b.jpg' },
      { id: 3, image_path_url: 'https://img.test/a.jpg' },
    ];
    await renderInApp(<EditPostDialog post={edited({ images } as Partial<Post>)} open onClose={() => {}} />);
    const shown = [...document.querySelectorAll('.post-photo-tile img')].map((img) => img.getAttribute('src'));
    expect(shown).toEqual(['https://img.test/a.jpg', 'https://img.test/b.jpg', 'https://img.test/c.jpg']);
  });
});

describe('what an edit sends', () => {
  const post = { id: 1, content: ' Hello ', post_category_id: 2, images: [] } as unknown as Post;
  it.each([
    ['nothing changed', 'Hello', 2, [], [], null],
    ['only the topic', 'Hello', 3, [], [], { post_category_id: 3 }],
    ['text and a removed image', 'Hi', 2, [7], [], { content: 'Hi', removed_images: [7] }],
    ['a new photo', 'Hello', 2, [], ['u/1.png'], { images: ['u/1.png'] }],
  ])('%s', (_name, content, category, removed, added, expected) => {
    expect(postChanges(post, content, category, removed, added)).toEqual(expected);
  });
});
