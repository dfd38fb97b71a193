// Unblocking a member: their content comes back everywhere it was hidden.
import { useMutation, useQueryClient, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { setBlocked } from '../../chat/blocks';
import { allGroupsKey, allMessagesKey } from '../../chat/keys';
import { errorMessage } from '../../foundation/api-error';
import { blocksKey, unblockUser } from '../../foundation/moderation-api';
import { mapPageRows } from '../../foundation/optimistic';
import { allCommentsKey, allFeedsKey, savedPostsKey, trendingKey } from '../../foundation/post-keys';
import type { Block, Paginated } from '../../foundation/schemas';
import { toast } from '../../foundation/toast';

export type BlocksData = InfiniteData<Paginated<Block>, number>;

export function removeBlockFromPages(client: QueryClient, userId: number): void {
  client.setQueryData<BlocksData>(blocksKey(), (data) => mapPageRows(data, (rows) => rows.filter((b) => b.blocked_user_id !== userId)));
}

export function useUnblock() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (userId: number) => unblockUser(userId),
    onSuccess: (_answer, userId) => {
      setBlocked(userId, false);
      removeBlockFromPages(client, userId);
      for (const queryKey of [allFeedsKey(), trendingKey(), savedPostsKey(), allCommentsKey(), allMessagesKey(), allGroupsKey(), blocksKey()]) {
        void client.invalidateQueries({ queryKey });
      }
      toast.success('Unblocked');
    },
    onError: (error) => toast.error(errorMessage(error, 'Could not unblock.')),
  });
}
