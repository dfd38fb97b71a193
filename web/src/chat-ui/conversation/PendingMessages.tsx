// The member's messages still in the outbox, after the loaded ones: each can
// be sent again after a failure, or given up.
import { memo } from 'react';
import { useOutboxActions, type OutboxItem } from '../../chat/outbox';
import { errorMessage } from '../../foundation/api-error';
import { stripMentionMarkup } from '../../foundation/mentions';
import { toast } from '../../foundation/toast';
import { OutboxBubble } from '../bubbles/OutboxBubble';

function PendingList({ items }: { items: readonly OutboxItem[] }) {
  const { retry, remove } = useOutboxActions();
  return items.map((item) => (
    <OutboxBubble
      key={item.id}
      item={item}
      text={stripMentionMarkup(item.kind === 'text' ? item.content : item.caption) || null}
      onRetry={() => {
        try {
          retry(item.id);
        } catch (error) {
          toast.info(errorMessage(error));
        }
      }}
      onCancel={() => remove(item.id)}
    />
  ));
}

/** Memoised: renders when the group's outbox changes, not at every arrival. */
export const PendingMessages = memo(PendingList);
