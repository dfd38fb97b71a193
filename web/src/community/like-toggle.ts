// Liking a post: the heart and count change at once. Quick clicks on the same post
// overlap; once the latest of them has settled, the post shows what the service
// last confirmed (an answer), or, when every request failed, what it showed before
// the first click, so failures never leave a like that the service does not hold.
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { optimisticCallbacks, type OptimisticWrite } from '../foundation/optimistic';
import { postKey } from '../foundation/post-keys';
import type { Post } from '../foundation/schemas';
import { findCachedPost, postCacheKeys, updatePostInCaches } from './post-caches';
import { likePost, unlikePost } from './posts-api';
import { toggleRuns, type ToggleClick } from './toggle-runs';

export interface LikeToggle {
  id: number;
  /** liked_by_user as shown when the member clicked. */
  liked: boolean;
}

/** The like as the service last confirmed it; null when the post was not shown anywhere. */
type ConfirmedLike = Partial<Post> | null;

const likeRuns = toggleRuns<ConfirmedLike>();

const step = (post: Post, liked: boolean, delta: number): Post => ({
  ...post,
  liked_by_user: liked,
  likes_count: Math.max(0, post.likes_count + delta),
});

function shownLike(client: QueryClient, id: number): Partial<Post> | null {
  const post = client.getQueryData<Post>(postKey(id)) ?? findCachedPost(client, id);
  return post ? { liked_by_user: post.liked_by_user, likes_count: post.likes_count } : null;
}

function likeWrite(client: QueryClient): OptimisticWrite<LikeToggle, ToggleClick<ConfirmedLike>, Post> {
  return {
    touches: ({ id }) => postCacheKeys(id),
    apply: ({ id, liked }) => {
      const click = likeRuns.click(client, id, () => shownLike(client, id));
      updatePostInCaches(client, id, (post) => step(post, !liked, liked ? -1 : 1));
      return click;
    },
    // No restore of its own: a failed request ends like any other, and the run
    // puts back what the service last confirmed.
    settle: ({ id }, click, answer) => {
      if (!likeRuns.settle(client, id, click, answer ?? undefined)) return;
      const confirmed = click.run.confirmed;
      // The saved flag stays the save toggle's: an answer's copy may predate a save.
      if (confirmed) {
        updatePostInCaches(client, id, (post) => ({ ...post, ...confirmed, is_saved: post.is_saved, saved_at: post.saved_at }));
      }
    },
  };
}

export function useLikeToggle() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ id, liked }: LikeToggle) => (liked ? unlikePost(id) : likePost(id)),
    ...optimisticCallbacks(client, likeWrite(client)),
  });
}
