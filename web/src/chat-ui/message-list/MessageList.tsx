// The rendered stretch of a conversation: the paging line above, the day
// sections with the unread divider and the bubbles, the paging line below and,
// at the live edge, the member's messages still in the outbox. Memoised, and
// fed only stable callbacks, so that typing, menus and counters elsewhere in
// the conversation leave every row alone; the rows are in memoised blocks, so
// that an arrival renders only the blocks whose rows changed.
import { Fragment, memo, useMemo } from 'react';
import { buildDaySections, type DaySection, type MessageRow } from '../../chat/message-text';
import type { Message } from '../../foundation/schemas';
import { EmptyState } from '../../foundation/ui/EmptyState';
import { MessageBubble, type BubbleCallbacks } from '../bubbles/MessageBubble';
import { NewerLine, OlderLine } from './PagingLines';
import { sameRows, splitIntoBlocks } from './row-blocks';
import { UnreadDivider } from './UnreadDivider';

export type { BubbleCallbacks };

export interface MessageListProps {
  groupId: number;
  myId: number;
  groupName: string | null;
  rows: readonly Message[];
  /** The block of the loaded message just before the first row (see row-blocks). */
  leadBlockKey: string;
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

interface RowBlockProps {
  rows: readonly MessageRow[];
  groupId: number;
  myId: number;
  /** The divider's and the highlight's message, when in this block. */
  firstUnreadId: number | null;
  highlightedId: number | null;
  callbacks: BubbleCallbacks;
}

function RowBlockRows({ rows, groupId, myId, firstUnreadId, highlightedId, callbacks }: RowBlockProps) {
  return rows.map((row) => (
    <Fragment key={row.message.id}>
      {row.message.id === firstUnreadId && <UnreadDivider />}
      <MessageBubble
        message={row.message}
        groupId={groupId}
        myId={myId}
        mine={row.mine}
        first={row.first}
        last={row.last}
        highlighted={row.message.id === highlightedId}
        {...callbacks}
      />
    </Fragment>
  ));
}

// Each render builds the rows afresh, so they are compared by what they hold.
const RowBlock = memo(
  RowBlockRows,
  (a, b) =>
    a.groupId === b.groupId &&
    a.myId === b.myId &&
    a.firstUnreadId === b.firstUnreadId &&
    a.highlightedId === b.highlightedId &&
    a.callbacks === b.callbacks &&
    sameRows(a.rows, b.rows),
);

const holding = (rows: readonly MessageRow[], id: number | null) => (id !== null && rows.some((row) => row.message.id === id) ? id : null);

function MessageListRows(p: MessageListProps) {
  const sections = useMemo(() => {
    const days = buildDaySections(p.rows, p.myId, new Date(), p.firstUnreadId);
    const blocks = splitIntoBlocks(days.map((day) => day.rows), p.leadBlockKey);
    return days.map((day, i) => ({ key: sectionElementKey(day), label: day.label, blocks: blocks[i]! }));
  }, [p.rows, p.myId, p.firstUnreadId, p.leadBlockKey]);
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
        <section key={section.key} className="ml-day">
          {section.label !== null && (
            <div className="ml-day-label">
              <span>{section.label}</span>
            </div>
          )}
          {section.blocks.map((block) => (
            <RowBlock
              key={block.key}
              rows={block.rows}
              groupId={p.groupId}
              myId={p.myId}
              firstUnreadId={holding(block.rows, p.firstUnreadId)}
              highlightedId={holding(block.rows, p.highlightedId)}
              callbacks={p.callbacks}
            />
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
