// Going to one comment: open its thread, load further pages until it is there,
// centre and highlight it, or say it is gone once nothing is left to load.
import type { UseInfiniteQueryResult } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import type { Comment } from '../../foundation/schemas';
import type { CommentPages } from './comment-tree';

export const COMMENT_HIGHLIGHT_MS = 4_000;

interface JumpInput {
  target: number | undefined;
  parent: number | undefined;
  comments: UseInfiniteQueryResult<CommentPages>;
  tree: readonly Comment[];
  expanded: ReadonlySet<number>;
  expand: (id: number) => void;
}

export function useCommentJump({ target, parent, comments, tree, expanded, expand }: JumpInput) {
  const [done, setDone] = useState(false);
  const [missing, setMissing] = useState(false);
  const [highlightId, setHighlightId] = useState<number | null>(null);
  const [route, setRoute] = useState({ target, parent });

  // A new target from the route starts the jump over and opens the thread it names.
  if (route.target !== target || route.parent !== parent) {
    setRoute({ target, parent });
    setDone(false);
    setMissing(false);
    setHighlightId(null);
    if (parent) expand(parent);
  }

  const { isSuccess, hasNextPage, isFetching, isFetchingNextPage, isFetchNextPageError, fetchNextPage } = comments;
  useEffect(() => {
    if (target === undefined || done || !isSuccess || isFetchNextPageError) return;
    const thread = tree.find((comment) => comment.children.some((child) => child.id === target));
    if (thread && !expanded.has(thread.id)) {
      expand(thread.id);
      return;
    }
    const element = document.getElementById(`comment-${target}`);
    if (element) {
      element.scrollIntoView({ block: 'center', behavior: 'instant' });
      // The jump ends on what the page shows: the comment's element exists only after it rendered.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setDone(true);
      setHighlightId(target);
      return;
    }
    if (hasNextPage) {
      if (!isFetchingNextPage) void fetchNextPage();
      return;
    }
    if (!isFetching) {
      setMissing(true);
      setDone(true);
    }
  }, [target, done, isSuccess, isFetchNextPageError, tree, expanded, expand, hasNextPage, isFetching, isFetchingNextPage, fetchNextPage]);

  useEffect(() => {
    if (highlightId === null) return;
    const timer = setTimeout(() => setHighlightId(null), COMMENT_HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [highlightId]);

  return { missing, highlightId };
}
