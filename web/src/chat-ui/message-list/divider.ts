// Where the unread messages begin: the divider state taken once from the
// service's answer (or provisionally from the restored cache), and the first
// unread message derived from it.
import type { Message } from '../../foundation/schemas';

/** Most pages held while older pages are fetched to reach the first unread message. */
export const MAX_UNREAD_PREFETCH_PAGES = 6;

export interface DividerState {
  /** The group's unread count when the state was taken. */
  count: number;
  /** Taken from data fetched in this run of the app (not from the restored cache). */
  fresh: boolean;
}

export interface DividerInputs {
  state: DividerState | null;
  messagesLoaded: boolean;
  messagesFresh: boolean;
  messagesFetching: boolean;
  listFresh: boolean;
  listFetching: boolean;
  /** The group's unread count in the group list, when the group is in it. */
  listUnread: number | undefined;
  /** The group's unread count from the single-group query, when loaded. */
  singleUnread: number | undefined;
  /** Loaded messages the member did not send. */
  othersLoaded: number;
  hasTarget: boolean;
  hasOlder: boolean;
  olderFailed: boolean;
  fetchingOlder: boolean;
  pagesHeld: number;
}

export type DividerStep =
  | { kind: 'keep' }
  | { kind: 'fetch-older' }
  | { kind: 'set'; state: DividerState };

/**
 * One evaluation of the divider rule. A fresh state is final; the provisional
 * one is only taken while nothing fresh is known and everything has settled.
 */
export function dividerStep(input: DividerInputs): DividerStep {
  if (input.state?.fresh) return { kind: 'keep' };
  if (input.messagesFresh && (input.listFresh || !input.listFetching)) {
    // The single-group query is only asked for when the group is not in the
    // list; until it answers, the list's count stands in so the divider does
    // not vanish while the group read still fires.
    const unread = input.listFresh
      ? (input.listUnread ?? 0)
      : (input.singleUnread ?? input.listUnread ?? 0);
    if (
      !input.hasTarget &&
      unread > input.othersLoaded &&
      input.hasOlder &&
      !input.olderFailed &&
      input.pagesHeld < MAX_UNREAD_PREFETCH_PAGES
    ) {
      return input.fetchingOlder ? { kind: 'keep' } : { kind: 'fetch-older' };
    }
    if (input.fetchingOlder) return { kind: 'keep' };
    return { kind: 'set', state: { count: unread, fresh: true } };
  }
  if (input.state === null && input.messagesLoaded && !input.messagesFetching && !input.listFetching) {
    return { kind: 'set', state: { count: input.listUnread ?? input.singleUnread ?? 0, fresh: false } };
  }
  return { kind: 'keep' };
}

/** The sender of a message (the record's user, or its bare user id). */
export function senderId(message: Message): number {
  return message.user?.id ?? message.user_id ?? 0;
}

/**
 * The oldest of the last `count` messages from others, or the oldest loaded
 * one from others when fewer are loaded; null without a divider.
 */
export function firstUnreadId(messages: readonly Message[], myId: number, state: DividerState | null): number | null {
  if (state === null || state.count <= 0) return null;
  const others = messages.filter((m) => senderId(m) !== myId);
  if (others.length === 0) return null;
  return others[Math.max(0, others.length - state.count)]?.id ?? null;
}
