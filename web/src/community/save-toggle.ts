// Saving a post for later: flags change at once in every copy, the saved list
// gains or loses the post, a failure puts everything back, and only the last
// of overlapping saves fetches the saved list again.
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { errorMessage } from '../foundation/api-error';
import { mapPageRows, optimisticCallbacks, type OptimisticWrite } from '../foundation/optimistic';
import { savedPostsKey, savePostMutationKey } from '../foundation/post-keys';
import type { Post } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { postCacheKeys, updatePostInCaches, type PostPages } from './post-caches';
import { savePost, unsavePost } from './posts-api';

export interface SaveToggle {
  post: Post;
  /** is_saved as shown when the member clicked. */
  saved: boolean;
}

interface SavedPlace {
  page: number;
  index: number;
  row: Post;
}

function findPlace(data: PostPages | undefined, id: number): SavedPlace | null {
  if (!data) return null;
  for (let page = 0; page < data.pages.length; page++) {
    const index = data.pages[page]!.data.findIndex((post) => post.id === id);
    if (index >= 0) return { page, index, row: data.pages[page]!.data[index]! };
  }
  return null;
}

const withoutPost = (data: PostPages | undefined, id: number): PostPages | undefined =>
  mapPageRows(data, (rows) => rows.filter((post) => post.id !== id));

function putAtTop(data: PostPages | undefined, post: Post): PostPages | undefined {
  const first = data?.pages[0];
  if (!first || first.data.some((row) => row.id === post.id)) return data;
  return mapPageRows(data, (rows, page) => (page === 0 ? [post, ...rows] : rows));
}

function restoreAt(data: PostPages | undefined, place: SavedPlace): PostPages | undefined {
  if (!data || findPlace(data, place.row.id) || !data.pages[place.page]) return data;
  return mapPageRows(data, (rows, page) => {
    if (page !== place.page) return rows;
    const next = [...rows];
    next.splice(Math.min(place.index, next.length), 0, { ...place.row, is_saved: true });
    return next;
  });
}

function applySaved(client: QueryClient, post: Post, saved: boolean): void {
  const savedAt = saved ? new Date().toISOString() : null;
  updatePostInCaches(client, post.id, (row) => ({ ...row, is_saved: saved, saved_at: savedAt }));
  client.setQueryData<PostPages>(savedPostsKey(), (data) =>
    saved ? putAtTop(data, { ...post, is_saved: true, saved_at: savedAt }) : withoutPost(data, post.id),
  );
}

function saveWrite(client: QueryClient): OptimisticWrite<SaveToggle, SavedPlace | null, unknown> {
  return {
    touches: ({ post }) => postCacheKeys(post.id),
    apply: ({ post, saved }) => {
      const place = findPlace(client.getQueryData<PostPages>(savedPostsKey()), post.id);
      applySaved(client, post, !saved);
      return place;
    },
    restore: ({ post, saved }, place, error) => {
      updatePostInCaches(client, post.id, (row) => ({ ...row, is_saved: saved, saved_at: post.saved_at }));
      client.setQueryData<PostPages>(savedPostsKey(), (data) =>
        saved ? (place ? restoreAt(data, place) : data) : withoutPost(data, post.id),
      );
      toast.error(errorMessage(error, saved ? 'Could not unsave the post.' : 'Could not save the post.'));
    },
    settle: () => {
      if (client.isMutating({ mutationKey: savePostMutationKey() }) <= 1) {
        void client.invalidateQueries({ queryKey: savedPostsKey() });
      }
    },
  };
}

export function useSaveToggle() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: savePostMutationKey(),
    mutationFn: ({ post, saved }: SaveToggle) => (saved ? unsavePost(post.id) : savePost(post.id)),
    ...optimisticCallbacks(client, saveWrite(client)),
    onSuccess: (_answer, { saved }) => {
      toast.success(saved ? 'Removed from saved posts' : 'Saved');
    },
  });
}
