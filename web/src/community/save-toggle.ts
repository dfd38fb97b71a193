// Saving a post for later: flags change at once in every copy, the saved list
// gains or loses the post, a failure puts everything back, and only the last
// of overlapping saves fetches the saved list again.
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { errorMessage } from '../foundation/api-error';
import type { Post } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { updatePostInCaches, type PostPages } from './post-caches';
import { savedPostsKey, savePostMutationKey } from './post-keys';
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
  data && { ...data, pages: data.pages.map((page) => ({ ...page, data: page.data.filter((post) => post.id !== id) })) };

function putAtTop(data: PostPages | undefined, post: Post): PostPages | undefined {
  const first = data?.pages[0];
  if (!data || !first || first.data.some((row) => row.id === post.id)) return data;
  return { ...data, pages: [{ ...first, data: [post, ...first.data] }, ...data.pages.slice(1)] };
}

function restoreAt(data: PostPages | undefined, place: SavedPlace): PostPages | undefined {
  if (!data || findPlace(data, place.row.id) || !data.pages[place.page]) return data;
  return {
    ...data,
    pages: data.pages.map((page, index) => {
      if (index !== place.page) return page;
      const rows = [...page.data];
      rows.splice(Math.min(place.index, rows.length), 0, { ...place.row, is_saved: true });
      return { ...page, data: rows };
    }),
  };
}

function applySaved(client: QueryClient, post: Post, saved: boolean): void {
  const savedAt = saved ? new Date().toISOString() : null;
  updatePostInCaches(client, post.id, (row) => ({ ...row, is_saved: saved, saved_at: savedAt }));
  client.setQueryData<PostPages>(savedPostsKey, (data) =>
    saved ? putAtTop(data, { ...post, is_saved: true, saved_at: savedAt }) : withoutPost(data, post.id),
  );
}

export function useSaveToggle() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: savePostMutationKey,
    mutationFn: ({ post, saved }: SaveToggle) => (saved ? unsavePost(post.id) : savePost(post.id)),
    onMutate: async ({ post, saved }: SaveToggle) => {
      // A list answer already on its way would undo the change below.
      await client.cancelQueries({ queryKey: savedPostsKey });
      const place = findPlace(client.getQueryData<PostPages>(savedPostsKey), post.id);
      applySaved(client, post, !saved);
      return { place };
    },
    onSuccess: (_answer, { saved }) => {
      toast.success(saved ? 'Removed from saved posts' : 'Saved');
    },
    onError: (error, { post, saved }, context) => {
      updatePostInCaches(client, post.id, (row) => ({ ...row, is_saved: saved, saved_at: post.saved_at }));
      client.setQueryData<PostPages>(savedPostsKey, (data) =>
        saved ? (context?.place ? restoreAt(data, context.place) : data) : withoutPost(data, post.id),
      );
      toast.error(errorMessage(error, saved ? 'Could not unsave the post.' : 'Could not save the post.'));
    },
    onSettled: () => {
      if (client.isMutating({ mutationKey: savePostMutationKey }) <= 1) {
        void client.invalidateQueries({ queryKey: savedPostsKey });
      }
    },
  });
}
