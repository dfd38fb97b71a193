// Liking a post: the heart and count change at once; the answer or a rollback
// lands only if no later click on the same post came in between, so quick
// double clicks settle on what the service holds.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { createVersionRegistry } from '../foundation/version-registry';
import type { Post } from '../foundation/schemas';
import { updatePostInCaches } from './post-caches';
import { likePost, unlikePost } from './posts-api';

export const postLikeVersions = createVersionRegistry();

export interface LikeToggle {
  id: number;
  /** liked_by_user as shown when the member clicked. */
  liked: boolean;
}

const step = (post: Post, liked: boolean, delta: number): Post => ({
  ...post,
  liked_by_user: liked,
  likes_count: Math.max(0, post.likes_count + delta),
});

export function useLikeToggle() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ id, liked }: LikeToggle) => (liked ? unlikePost(id) : likePost(id)),
    onMutate: ({ id, liked }: LikeToggle) => {
      updatePostInCaches(client, id, (post) => step(post, !liked, liked ? -1 : 1));
      return { version: postLikeVersions.bump(id) };
    },
    onSuccess: (answer, { id }, context) => {
      if (!postLikeVersions.unchangedSince(id, context.version)) return;
      updatePostInCaches(client, id, (post) => ({ ...answer, is_saved: post.is_saved, saved_at: post.saved_at }));
    },
    onError: (_error, { id, liked }, context) => {
      if (context && !postLikeVersions.unchangedSince(id, context.version)) return;
      updatePostInCaches(client, id, (post) => step(post, liked, liked ? 1 : -1));
    },
  });
}
