import { screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import 'fake-indexeddb/auto';
import { sessionStore } from '../../foundation/session';
import { installDialogMethods } from '../../foundation/testing/dialog';
import { renderInApp } from '../testing/render';
import { HomePage } from './HomePage';
import { homeViewMemory } from './home-view-memory';

// A service with one topic, written as its members wrote it, and no posts in it.
const get = vi.hoisted(() =>
  vi.fn((path: string) => {
    if (path === 'api/categories') return Promise.resolve([{ id: 3, name: 'ask the COMMUNITY' }]);
    if (path === 'api/trending') return Promise.resolve([]);
    return Promise.resolve({ data: [], current_page: 1, last_page: 1 });
  }),
);
vi.mock('../../foundation/api-client', () => ({ api: { get, post: vi.fn(), patch: vi.fn(), delete: vi.fn() } }));

installDialogMethods();
afterEach(() => {
  Object.assign(homeViewMemory, { topic: null, search: '', tab: 'latest', scrollTop: 0 });
  sessionStore.clear();
});

describe('the home page with a topic chosen', () => {
  it.each([
    { search: '', texts: ['No posts in ask the COMMUNITY yet'] },
    { search: 'kiln', texts: ['Posts matching “kiln” in ask the COMMUNITY', 'Nothing for “kiln” in ask the COMMUNITY. Try other words, or search everything.'] },
  ])('writes the topic as it stands (search: $search)', async ({ search, texts }) => {
    sessionStore.signIn('token', 'ann@example.com');
    Object.assign(homeViewMemory, { topic: 3, search });
    await renderInApp(<HomePage />);
    for (const text of texts) expect(await screen.findByText(text, undefined, { timeout: 5_000 })).toBeTruthy();
  });
});
