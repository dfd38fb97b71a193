// The member's saved posts, paged as they scroll, never while a save runs:
// a page fetched mid-save could show the list as it was before it.
import { useIsMutating } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { errorMessage } from '../../foundation/api-error';
import { savePostMutationKey } from '../../foundation/post-keys';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { BookmarkIcon } from '../../foundation/ui/icons';
import { Spinner } from '../../foundation/ui/Spinner';
import { flattenPostPages } from '../post-caches';
import { useSavedPosts } from '../post-queries';
import { PostCard } from '../PostCard';
import { BackHeader } from './BackHeader';
import '../community.css';
import './post-detail.css';

const END_MARKER_MARGIN = '600px';

export function SavedPostsPage() {
  const saved = useSavedPosts();
  const saving = useIsMutating({ mutationKey: savePostMutationKey() }) > 0;
  const posts = flattenPostPages(saved.data).filter((post) => post.is_saved);
  const scroller = useRef<HTMLDivElement>(null);
  const marker = useRef<HTMLDivElement>(null);

  const { hasNextPage, isFetching, isFetchNextPageError, fetchNextPage } = saved;
  useEffect(() => {
    const element = marker.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && hasNextPage && !isFetching && !isFetchNextPageError && !saving) {
          void fetchNextPage();
        }
      },
      { root: scroller.current, rootMargin: END_MARKER_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [hasNextPage, isFetching, isFetchNextPageError, saving, fetchNextPage]);

  return (
    <div className="detail-page community-page">
      <BackHeader title="Saved posts" />
      <div ref={scroller} className="detail-scroll">
        <div className="detail-column">
          {saved.isPending ? (
            <Spinner className="feed-spinner" />
          ) : saved.isError && posts.length === 0 ? (
            <ErrorState message={errorMessage(saved.error)} onRetry={() => void saved.refetch()} />
          ) : posts.length === 0 ? (
            <EmptyState
              icon={<BookmarkIcon />}
              title="No saved posts yet"
              body="Save a post from its menu or the bookmark under it, and it'll be waiting here."
            />
          ) : (
            <div className="feed-list">
              {posts.map((post) => (
                <PostCard key={post.id} post={post} />
              ))}
            </div>
          )}
          {saved.isFetchingNextPage && <Spinner className="feed-spinner" />}
          {saved.isFetchNextPageError && (
            <ErrorState compact message={errorMessage(saved.error)} onRetry={() => void saved.fetchNextPage()} />
          )}
          <div ref={marker} className="home-end-marker" />
        </div>
      </div>
    </div>
  );
}
