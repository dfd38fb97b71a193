import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { isBlocked, setBlocked } from '../../chat/blocks';
import type { Block, Paginated } from '../../foundation/schemas';

const service = vi.hoisted(() => ({ blocks: [] as Block[], unblockUser: vi.fn<(id: number) => Promise<void>>() }));
vi.mock('../../foundation/moderation-api', async (original) => ({
  ...(await original<typeof import('../../foundation/moderation-api')>()),
  fetchBlocks: async (page: number): Promise<Paginated<Block>> => ({
    data: service.blocks,
    current_page: page,
    last_page: 1,
    per_page: 30,
    total: service.blocks.length,
  }),
  unblockUser: service.unblockUser,
}));

import { BlockedMembersPage } from './BlockedMembersPage';

describe('blocked members', () => {
  it('a former member reads as such; unblocking the last one shows the empty state', async () => {
    service.blocks = [{ id: 5, blocked_user_id: 9, blocked_at: null, created_at: null, blocked: null } as Block];
    service.unblockUser.mockImplementation(async () => {
      service.blocks = [];
    });
    setBlocked(9, true);
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <QueryClientProvider client={client}>
        <BlockedMembersPage />
      </QueryClientProvider>,
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Unblock Former member' }));
    // No time known: no "Blocked …" line under the name, only the page's heading.
    expect(screen.getAllByText(/^Blocked/).map((node) => node.tagName)).toEqual(['H2']);
    await screen.findByText("You haven't blocked anyone");
    expect(service.unblockUser).toHaveBeenCalledWith(9);
    expect(isBlocked(9)).toBe(false);
  });
});
