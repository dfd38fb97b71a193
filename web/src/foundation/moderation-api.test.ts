import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError, errorMessage } from './api-error';
import {
  blockUser,
  fetchBlocks,
  hidePost,
  REPORT_REASONS,
  submitReport,
  unblockUser,
  unhidePost,
} from './moderation-api';
import { sessionStore } from './session';
import { MEMBER_EMAIL, stopTestService, tokenFor } from './testing/test-service';

vi.mock('@deployment', async () => (await import('./testing/test-service')).deploymentForTestService());

const refusal = (promise: Promise<unknown>) =>
  promise.then(
    () => null,
    (error: unknown) => [(error as ApiError).status, errorMessage(error)],
  );

describe('moderation calls against the service', () => {
  beforeAll(async () => sessionStore.signIn(await tokenFor(), MEMBER_EMAIL));
  afterAll(async () => {
    sessionStore.clear();
    await stopTestService();
  });

  it('reports with every reason the service knows; a missing record is a field error', async () => {
    for (const { key } of REPORT_REASONS) {
      await submitReport({ content_type: 'post', content_id: 3, reason: key, description: 'Looks wrong' });
    }
    const bodies: unknown[] = [];
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
      bodies.push(JSON.parse(String(init?.body)));
      return realFetch(url, init);
    });
    await submitReport({ content_type: 'user', content_id: 2, reason: 'spam', description: '   ' });
    await submitReport({ content_type: 'post_comment', content_id: 3, reason: 'other', description: '  Rude reply \n' });
    expect(bodies).toEqual([
      { content_type: 'user', content_id: 2, reason: 'spam' },
      { content_type: 'post_comment', content_id: 3, reason: 'other', description: 'Rude reply' },
    ]);
    vi.unstubAllGlobals();
    expect(await refusal(submitReport({ content_type: 'chat_message', content_id: 999_999, reason: 'spam' }))).toEqual([
      422,
      'The reported content does not exist.',
    ]);
  });

  it('hides and shows a post; showing one that is not hidden is a 404', async () => {
    await hidePost(5);
    await unhidePost(5);
    expect((await refusal(unhidePost(5)))?.[0]).toBe(404);
  });

  it('blocks with the member id alone, lists blocks in pages of 30, unblocks', async () => {
    const bodies: unknown[] = [];
    const realFetch = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
      if (init?.method === 'POST') bodies.push(JSON.parse(String(init.body)));
      return realFetch(url, init);
    });
    await blockUser(3);
    expect(bodies).toEqual([{ user_id: 3 }]);

    const page = await fetchBlocks(1);
    expect([page.current_page, page.per_page, page.total]).toEqual([1, 30, 2]);
    expect(page.data.map((block) => block.blocked_user_id).sort()).toEqual([3, 7]);
    expect(page.data.find((block) => block.blocked_user_id === 3)?.blocked?.name).toBeTruthy();

    await unblockUser(3);
    expect((await fetchBlocks(1)).data.map((block) => block.blocked_user_id)).toEqual([7]);
    expect((await refusal(unblockUser(3)))?.[0]).toBe(404);
    expect(await refusal(blockUser(1))).toEqual([422, 'You cannot block yourself.']);
  });
});
