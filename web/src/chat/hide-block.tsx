// Hiding a post and blocking a member: one confirmation, the request, a toast
// with Undo, and a refresh of every cache that may show what was hidden.
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useCallback, useState } from 'react';
import { errorMessage } from '../foundation/api-error';
import { blockUser, blocksKey, hidePost, unblockUser, unhidePost } from '../foundation/moderation-api';
import { allCommentsKey, allFeedsKey } from '../foundation/post-keys';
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

function refresh(client: QueryClient): void {
  for (const queryKey of [allFeedsKey(), allCommentsKey(), allMessagesKey(), allGroupsKey(), blocksKey()]) {
    void client.invalidateQueries({ queryKey });
  }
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
  refresh(client);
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
  refresh(client);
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
