import { useInfiniteQuery } from '@tanstack/react-query';
import { errorMessage } from '../../foundation/api-error';
import { formatDateTime, formatRelativeTime } from '../../foundation/format';
import { blocksKey, fetchBlocks } from '../../foundation/moderation-api';
import { Avatar } from '../../foundation/ui/Avatar';
import { Button } from '../../foundation/ui/Button';
import { ErrorState } from '../../foundation/ui/ErrorState';
import { NameWithBadge } from '../../foundation/ui/MemberBadge';
import { PageSpinner } from '../../foundation/ui/Spinner';
import { useUnblock } from './unblock';
import './settings.css';

export function BlockedMembersPage() {
  const blocks = useInfiniteQuery({
    queryKey: blocksKey(),
    initialPageParam: 1,
    queryFn: ({ pageParam }) => fetchBlocks(pageParam),
    getNextPageParam: (last) => (last.current_page < last.last_page ? last.current_page + 1 : undefined),
  });
  const unblock = useUnblock();
  const rows = blocks.data?.pages.flatMap((page) => page.data) ?? [];

  let body;
  if (blocks.isPending) {
    body = <PageSpinner />;
  } else if (rows.length === 0 && blocks.isError) {
    body = <ErrorState message={errorMessage(blocks.error)} onRetry={() => void blocks.refetch()} />;
  } else if (rows.length === 0) {
    body = (
      <div className="settings-empty-box">
        <p className="settings-empty-title">You haven&apos;t blocked anyone</p>
        <p className="settings-empty-text">To block someone, use Block in the menu on one of their posts or messages.</p>
      </div>
    );
  } else {
    body = (
      <>
        <ul className="settings-list">
          {rows.map((block) => {
            const name = block.blocked?.name || 'Former member';
            const when = block.blocked_at ?? block.created_at ?? null;
            const running = unblock.isPending && unblock.variables === block.blocked_user_id;
            return (
              <li key={block.id} className="settings-row">
                <Avatar src={block.blocked?.profile_image_url} name={name} size="sm" />
                <div className="settings-row-text">
                  <NameWithBadge name={name} emberline={block.blocked?.has_emberline} className="settings-row-label" />
                  {when && (
                    <p className="settings-row-hint" title={formatDateTime(when)}>
                      Blocked {formatRelativeTime(when)}
                    </p>
                  )}
                </div>
                <Button
                  variant="outline"
                  size="sm"
                  aria-label={`Unblock ${name}`}
                  loading={running}
                  onClick={() => unblock.mutate(block.blocked_user_id)}
                >
                  Unblock
                </Button>
              </li>
            );
          })}
        </ul>
        {blocks.hasNextPage && (
          <div className="settings-more">
            <Button
              variant="outline"
              size="sm"
              loading={blocks.isFetchingNextPage}
              onClick={() => void blocks.fetchNextPage()}
            >
              Show more
            </Button>
          </div>
        )}
      </>
    );
  }

  return (
    <div className="settings-page">
      <h2 className="settings-heading">Blocked members</h2>
      <p className="settings-intro">
        You don&apos;t see posts, comments or messages from people you&apos;ve blocked, and they can&apos;t mention you.
      </p>
      {body}
    </div>
  );
}
