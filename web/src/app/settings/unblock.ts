// Unblocking a member: their content comes back everywhere it was hidden.
import { useMutation, useQueryClient, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { setBlocked } from '../../chat/blocks';
import { allGroupsKey, allMessagesKey } from '../../chat/keys';
import { feedRootKey, savedPostsKey, trendingKey } from '../../community/post-keys';
import { errorMessage } from '../../foundation/api-error';
import { blocksKey, unblockUser } from '../../foundation/moderation-api';
import type { Block, Paginated } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';

export type BlocksData = InfiniteData<Paginated<Block>, number>;

const COMMENTS_ROOT = ['comments'] as const;

export function removeBlockFromPages(client: QueryClient, userId: number): void {
  client.setQueryData<BlocksData>(blocksKey, (data) =>
    data
      ? { ...data, pages: data.pages.map((page) => ({ ...page, data: page.data.filter((b) => b.blocked_user_id !== userId) })) }
      : data,
  );
}

export function useUnblock() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (userId: number) => unblockUser(userId),
    onSuccess: (_answer, userId) => {
      setBlocked(userId, false);
      removeBlockFromPages(client, userId);
      for (const queryKey of [feedRootKey, trendingKey, savedPostsKey, COMMENTS_ROOT, allMessagesKey(), allGroupsKey(), blocksKey]) {
        void client.invalidateQueries({ queryKey });
      }
      toast.success('Unblocked');
    },
    onError: (error) => toast.error(errorMessage(error, 'Could not unblock.')),
  });
}
