// Saving a post for later: flags change at once in every copy, and the saved
// list gains or loses the post. Quick clicks on one post end at what the
// service last confirmed, or at what the post showed before the first click
// when every request failed (its old place on the saved list included); only
// the last of overlapping saves fetches the saved list again.
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { errorMessage } from '../foundation/api-error';
import { mapPageRows, optimisticCallbacks, type OptimisticWrite } from '../foundation/optimistic';
import { postKey, savedPostsKey, savePostMutationKey } from '../foundation/post-keys';
import type { Post } from '../foundation/schemas';
import { toast } from '../foundation/toast';
import { findCachedPost, postCacheKeys, updatePostInCaches, type PostPages } from './post-caches';
import { savePost, unsavePost } from './posts-api';
import { toggleRuns, type ToggleClick } from './toggle-runs';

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

/** Puts the row back at its old place; a copy that a later click put at the top leaves it. */
function restoreAt(data: PostPages | undefined, place: SavedPlace): PostPages | undefined {
  const now = findPlace(data, place.row.id);
  if (!data || !data.pages[place.page] || (now && now.page === place.page && now.index === place.index)) return data;
  return mapPageRows(data, (rows, page) => {
    const next = rows.filter((row) => row.id !== place.row.id);
    if (page === place.page) next.splice(Math.min(place.index, next.length), 0, { ...(now?.row ?? place.row), is_saved: true });
    return next;
  });
}

/**
 * The post's save as the service last confirmed it. place: where a saved post
 * stands on the saved list, its old place or "top" for a save made now (null:
 * the list is left as it is).
 */
interface ConfirmedSave {
  is_saved: boolean;
  saved_at: string | null;
  place: SavedPlace | 'top' | null;
}

interface SaveClick {
  click: ToggleClick<ConfirmedSave>;
  /** What this click's request asks the service to hold. */
  wanted: ConfirmedSave;
}

const saveRuns = toggleRuns<ConfirmedSave>();

function shownSave(client: QueryClient, post: Post): ConfirmedSave {
  const shown = client.getQueryData<Post>(postKey(post.id)) ?? findCachedPost(client, post.id) ?? post;
  const place = findPlace(client.getQueryData<PostPages>(savedPostsKey()), post.id);
  return { is_saved: shown.is_saved, saved_at: shown.saved_at ?? null, place };
}

/** The flags in every copy; an unsaved post leaves the saved list, a saved one goes to its place there. */
function showSave(client: QueryClient, post: Post, { is_saved, saved_at, place }: ConfirmedSave): void {
  updatePostInCaches(client, post.id, (row) => ({ ...row, is_saved, saved_at }));
  client.setQueryData<PostPages>(savedPostsKey(), (data) => {
    if (!is_saved) return withoutPost(data, post.id);
    if (place === 'top') return putAtTop(data, { ...post, is_saved, saved_at });
    return place ? restoreAt(data, place) : data;
  });
}

function saveWrite(client: QueryClient): OptimisticWrite<SaveToggle, SaveClick, unknown> {
  return {
    touches: ({ post }) => postCacheKeys(post.id),
    apply: ({ post, saved }) => {
      const click = saveRuns.click(client, post.id, () => shownSave(client, post));
      const wanted: ConfirmedSave = saved
        ? { is_saved: false, saved_at: null, place: null }
        : { is_saved: true, saved_at: new Date().toISOString(), place: 'top' };
      showSave(client, post, wanted);
      return { click, wanted };
    },
    restore: ({ saved }, _click, error) => {
      toast.error(errorMessage(error, saved ? 'Could not unsave the post.' : 'Could not save the post.'));
    },
    // A failed request ends like any other: the run shows what the service last confirmed.
    settle: ({ post }, { click, wanted }, _answer, error) => {
      if (saveRuns.settle(client, post.id, click, error ? undefined : wanted)) showSave(client, post, click.run.confirmed);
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
