// The trending tab: the most liked and discussed posts of the last days.
import type { UseQueryResult } from '@tanstack/react-query';
import { errorMessage } from '../../foundation/api-error';
import type { Post } from '../../foundation/schemas';
import { Button } from '../../foundation/ui/Button';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { TrendingIcon } from '../../foundation/ui/icons';
import { PostCard } from '../PostCard';
import { FeedSkeleton } from './FeedSkeleton';

export function TrendingList({ q, onWrite }: { q: UseQueryResult<Post[]>; onWrite: () => void }) {
  const posts = (q.data ?? []).filter((post) => !post.is_hidden);
  if (q.isPending) return <FeedSkeleton />;
  if (q.isError && posts.length === 0) return <ErrorState message={errorMessage(q.error)} onRetry={() => void q.refetch()} />;
  if (posts.length === 0) {
    return (
      <EmptyState
        icon={<TrendingIcon />}
        title="Nothing trending yet"
        body="Posts with the most likes and comments from the last three days show up here."
        action={<Button onClick={onWrite}>Write a post</Button>}
      />
    );
  }
  return (
    <ol className="feed-list" aria-label="Trending posts">
      {posts.map((post) => (
        <li key={post.id}>
          <PostCard post={post} />
        </li>
      ))}
    </ol>
  );
}
