// Hiding a post and blocking a member: one confirmation, the request, a toast
// with Undo, and a refresh of every cache that may show what was hidden: the
// hidden post, or every post of the blocked member, leaves the cached post lists
// at once, wherever the member did it from.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useState } from 'react';
import { errorMessage } from '../foundation/api-error';
import { blockUser, blocksKey, hidePost, unblockUser, unhidePost } from '../foundation/moderation-api';
import { cancelFetches, resumeFetches } from '../foundation/optimistic';
import { allCommentsKey, allFeedsKey } from '../foundation/post-keys';
import { postListKeys, removeMemberPosts, removePostsFromLists } from '../foundation/post-removal';
import { toast } from '../foundation/toast';
import { useLatest } from '../foundation/use-latest';
import { setBlocked } from './blocks';
import { allGroupsKey, allMessagesKey } from './keys';

export type HideBlockConfirm = { kind: 'hide'; postId: number } | { kind: 'block'; userId: number; name: string };

export interface HideBlockOptions {
  onHidden?: (postId: number) => void;
  onBlocked?: (userId: number) => void;
}

export interface HideBlockDialogProps {
  title: string;
  body: string;
  confirmLabel: string;
}

export function hideBlockDialogProps(confirm: HideBlockConfirm | null): HideBlockDialogProps {
  if (confirm?.kind === 'hide') {
    return { title: 'Hide this post?', body: "You won't see it in your feed any more.", confirmLabel: 'Hide post' };
  }
  if (confirm?.kind === 'block') {
    return {
      title: `Block ${confirm.name}?`,
      body: "You won't see their posts, comments or messages, and they won't be able to mention you.",
      confirmLabel: 'Block',
    };
  }
  return { title: '', body: '', confirmLabel: '' };
}

/**
 * Asks again for every list that may show what was hidden. `removeNow` takes
 * it out of the cached post lists first: a list not on screen is only marked
 * for a refetch when it is next shown, and until then would still list it. The
 * removal comes before the invalidation, since a cache write counts as fresh
 * data and would take the invalidation back; a list answer already on its way,
 * composed before the change, is dropped and asked for again.
 */
function refresh(client: QueryClient, removeNow?: () => void): void {
  const interrupted = removeNow ? cancelFetches(client, postListKeys()) : [];
  removeNow?.();
  for (const queryKey of [allFeedsKey(), allCommentsKey(), allMessagesKey(), allGroupsKey(), blocksKey()]) {
    void client.invalidateQueries({ queryKey });
  }
  resumeFetches(interrupted);
}

async function hide(client: QueryClient, postId: number, onHidden?: (postId: number) => void): Promise<void> {
  try {
    await hidePost(postId);
  } catch (error) {
    toast.error(errorMessage(error, 'Could not hide the post.'));
    return;
  }
  const undo = async () => {
    try {
      await unhidePost(postId);
    } catch (error) {
      toast.error(errorMessage(error, 'Could not restore the post.'));
      return;
    }
    toast.info('Post restored');
    refresh(client);
  };
  toast.success('Post hidden', { action: { label: 'Undo', onClick: () => void undo() } });
  refresh(client, () => removePostsFromLists(client, (post) => post.id === postId));
  onHidden?.(postId);
}

async function block(
  client: QueryClient,
  { userId, name }: { userId: number; name: string },
  onBlocked?: (userId: number) => void,
): Promise<void> {
  try {
    await blockUser(userId);
  } catch (error) {
    toast.error(errorMessage(error, 'Could not block this user.'));
    return;
  }
  setBlocked(userId, true);
  const undo = async () => {
    try {
      await unblockUser(userId);
    } catch (error) {
      // The member stays blocked here as on the service.
      toast.error(errorMessage(error, 'Could not unblock.'));
      return;
    }
    setBlocked(userId, false);
    toast.info(`${name} unblocked`);
    refresh(client);
  };
  toast.success(`${name} blocked`, { action: { label: 'Undo', onClick: () => void undo() } });
  refresh(client, () => removeMemberPosts(client, userId));
  onBlocked?.(userId);
}

export function useHideBlock(options: HideBlockOptions = {}) {
  const client = useQueryClient();
  const [confirm, setConfirm] = useState<HideBlockConfirm | null>(null);
  const [running, setRunning] = useState(0);
  const optionsRef = useLatest(options);

  const run = useCallback(() => {
    const pending = confirm;
    setConfirm(null);
    if (!pending) return;
    setRunning((n) => n + 1);
    const { onHidden, onBlocked } = optionsRef.current;
    const work = pending.kind === 'hide' ? hide(client, pending.postId, onHidden) : block(client, pending, onBlocked);
    void work.finally(() => setRunning((n) => n - 1));
  }, [client, confirm, optionsRef]);

  return { confirm, setConfirm, run, dialogProps: hideBlockDialogProps(confirm), busy: running > 0 };
}
