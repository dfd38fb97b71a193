// The end of an item's way: the service's message recorded and the item out
// of the list and the stored list at once, so that a crash or quit in the
// moments after cannot bring it back as not sent. An item whose request went
// out without an answer taken is first looked for among the group's newest
// messages, and is offered to the member again only when the service does not
// hold it.
import type { Message } from '../../foundation/schemas';
import { findDelivered, type DeliveryLookup } from './delivered';
import type { Generation } from './generation';
import type { Persistence } from './persistence';
import { recordSentMessage } from './record';
import type { OutboxList } from './store';
import type { OutboxItem } from './types';

/** What became of an item that was looked for. */
export type CheckOutcome = 'delivered' | 'absent' | 'unknown' | 'gone';

export interface Delivery {
  /** The service accepted the item's message. */
  delivered(item: OutboxItem, message: Message): void;
  /**
   * Looks for the items whose request may have reached the service; each one
   * it holds is delivered. The others stay as they are, marked unanswered, for
   * the caller to settle. Resolves with each item's outcome: "unknown" when the
   * service could not be asked, "gone" when the account changed meanwhile or
   * the item was removed.
   */
  check(ids: readonly string[]): Promise<Map<string, CheckOutcome>>;
  /**
   * The items' requests may have reached the service: they show as sending
   * while they are looked for; one the service does not hold, or that cannot be
   * looked for now, waits for the member with `failure`, still marked
   * unanswered, so that a Retry looks again before it sends.
   */
  settleUnanswered(ids: readonly string[], failure: string): Promise<void>;
}

export function createDelivery(
  list: OutboxList,
  generation: Generation,
  persistence: Persistence,
  lookup: DeliveryLookup,
): Delivery {
  // Messages that stand for items delivered in this run: none of them is taken for another item.
  const accounted = new Set<number>();

  function delivered(item: OutboxItem, message: Message): void {
    accounted.add(message.id);
    recordSentMessage(item.groupId, message);
    list.drop(item.id);
    void persistence.flush();
  }

  async function check(ids: readonly string[]): Promise<Map<string, CheckOutcome>> {
    const fence = generation.current();
    const outcomes = new Map<string, CheckOutcome>(ids.map((id) => [id, 'gone']));
    const wanted = ids.map((id) => list.find(id)).filter((item): item is OutboxItem => item !== undefined);
    for (const item of wanted) list.patch(item.id, { unanswered: true });
    let found: Map<string, Message> | null = null;
    try {
      found = await findDelivered(wanted, lookup, accounted);
    } catch {
      // Not known now: the items wait for the member, and a Retry looks again.
    }
    if (generation.current() !== fence) return outcomes;
    for (const asked of wanted) {
      const item = list.find(asked.id);
      const message = found?.get(asked.id);
      if (message) {
        // Removed meanwhile: the message still went, and is recorded.
        if (item) delivered(item, message);
        else {
          accounted.add(message.id);
          recordSentMessage(asked.groupId, message);
        }
        outcomes.set(asked.id, 'delivered');
      } else if (item) {
        outcomes.set(asked.id, found ? 'absent' : 'unknown');
      }
    }
    return outcomes;
  }

  return {
    delivered,
    check,
    async settleUnanswered(ids, failureText) {
      for (const id of ids) list.patch(id, { status: 'sending', error: undefined, unanswered: true });
      const outcomes = await check(ids);
      for (const [id, outcome] of outcomes) {
        if (outcome === 'absent' || outcome === 'unknown') list.patch(id, { status: 'error', error: failureText });
      }
    },
  };
}
