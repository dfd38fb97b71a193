// The rendered stretch of a conversation: the paging line above, the day
// sections with the unread divider and the bubbles, the paging line below and,
// at the live edge, the member's messages still in the outbox. Memoised, and
// fed only stable callbacks, so that typing, menus and counters elsewhere in
// the conversation leave every row alone.
import { Fragment, memo, useMemo } from 'react';
import { buildDaySections, type DaySection } from '../../chat/message-text';
import type { Message } from '../../foundation/schemas';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { MessageBubble, type BubbleCallbacks } from '../bubbles/MessageBubble';
import { NewerLine, OlderLine } from './PagingLines';
import { UnreadDivider } from './UnreadDivider';

export type { BubbleCallbacks };

export interface MessageListProps {
  groupId: number;
  myId: number;
  groupName: string | null;
  rows: readonly Message[];
  anyLoaded: boolean;
  firstUnreadId: number | null;
  highlightedId: number | null;
  callbacks: BubbleCallbacks;
  olderFetching: boolean;
  olderFailed: boolean;
  atFirstRow: boolean;
  hasOlder: boolean;
  newerFetching: boolean;
  newerFailed: boolean;
  reachesEnd: boolean;
  atLiveEdge: boolean;
  /** No messages and nothing waiting to be sent. */
  empty: boolean;
  onRetryOlder: () => void;
  onRetryNewer: () => void;
}

/**
 * A section's element key that survives the window moving: the sections'
 * own keys name their first message, which changes whenever the oldest rows
 * leave, and a changed key would build the whole day's rows again.
 */
function sectionElementKey(section: DaySection): string {
  const first = section.rows[0]?.message.created_at;
  const date = first ? new Date(first) : null;
  if (section.label === null || !date || Number.isNaN(date.getTime())) return section.key;
  return `day-${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
}

function MessageListRows(p: MessageListProps) {
  const sections = useMemo(
    () => buildDaySections(p.rows, p.myId, new Date(), p.firstUnreadId),
    [p.rows, p.myId, p.firstUnreadId],
  );
  return (
    <>
      <OlderLine
        fetching={p.olderFetching}
        failed={p.olderFailed}
        atFirstRow={p.atFirstRow}
        hasOlder={p.hasOlder}
        anyLoaded={p.anyLoaded}
        groupName={p.groupName}
        onRetry={p.onRetryOlder}
      />
      {p.empty && <EmptyState title="No messages yet" body="Say hello. You'll be the first." />}
      {sections.map((section) => (
        <section key={sectionElementKey(section)} className="ml-day">
          {section.label !== null && (
            <div className="ml-day-label">
              <span>{section.label}</span>
            </div>
          )}
          {section.rows.map((row) => (
            <Fragment key={row.message.id}>
              {row.message.id === p.firstUnreadId && <UnreadDivider />}
              <MessageBubble
                message={row.message}
                groupId={p.groupId}
                myId={p.myId}
                mine={row.mine}
                first={row.first}
                last={row.last}
                highlighted={row.message.id === p.highlightedId}
                {...p.callbacks}
              />
            </Fragment>
          ))}
        </section>
      ))}
      <NewerLine
        fetching={p.newerFetching}
        atLiveEdge={p.atLiveEdge}
        failed={p.newerFailed}
        reachesEnd={p.reachesEnd}
        onRetry={p.onRetryNewer}
      />
    </>
  );
}

export const MessageList = memo(MessageListRows);
