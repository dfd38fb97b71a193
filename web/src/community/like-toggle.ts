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

export interface LikeToggle {
  id: number;
  /** liked_by_user as shown when the member clicked. */
  liked: boolean;
}

/** The overlapping clicks on one post, from the first click until the last answer. */
interface LikeRun {
  pending: number;
  latest: number;
  /** The post's like as the service last confirmed it; null when it was not shown anywhere. */
  confirmed: Partial<Post> | null;
}

const runsByClient = new WeakMap<QueryClient, Map<number, LikeRun>>();

function runsOf(client: QueryClient): Map<number, LikeRun> {
  let runs = runsByClient.get(client);
  if (!runs) {
    runs = new Map();
    runsByClient.set(client, runs);
  }
  return runs;
}

const step = (post: Post, liked: boolean, delta: number): Post => ({
  ...post,
  liked_by_user: liked,
  likes_count: Math.max(0, post.likes_count + delta),
});

function shownLike(client: QueryClient, id: number): Partial<Post> | null {
  const post = client.getQueryData<Post>(postKey(id)) ?? findCachedPost(client, id);
  return post ? { liked_by_user: post.liked_by_user, likes_count: post.likes_count } : null;
}

interface LikeClick {
  run: LikeRun;
  click: number;
}

function likeWrite(client: QueryClient, runs: Map<number, LikeRun>): OptimisticWrite<LikeToggle, LikeClick, Post> {
  return {
    touches: ({ id }) => postCacheKeys(id),
    apply: ({ id, liked }) => {
      let run = runs.get(id);
      if (!run) {
        run = { pending: 0, latest: 0, confirmed: shownLike(client, id) };
        runs.set(id, run);
      }
      run.pending += 1;
      run.latest += 1;
      updatePostInCaches(client, id, (post) => step(post, !liked, liked ? -1 : 1));
      return { run, click: run.latest };
    },
    // No restore of its own: a failed request ends like any other, and the run's
    // last one puts back what the service last confirmed. The post shows the
    // confirmed like once this was the latest click, or the run's last request.
    settle: ({ id }, { run, click }, answer) => {
      run.pending -= 1;
      if (answer) run.confirmed = answer;
      if (run.pending === 0 && runs.get(id) === run) runs.delete(id);
      if (run.pending > 0 && click !== run.latest) return;
      const confirmed = run.confirmed;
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
    ...optimisticCallbacks(client, likeWrite(client, runsOf(client))),
  });
}
