import { useInfiniteQuery } from '@tanstack/react-query';
import { commentsKey } from '../../foundation/post-keys';
import { nextPageOf } from '../post-queries';
import { fetchComments } from '../posts-api';

export function useComments(postId: number) {
  return useInfiniteQuery({
    queryKey: commentsKey(postId),
    queryFn: ({ pageParam }) => fetchComments(postId, pageParam),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
  });
}
