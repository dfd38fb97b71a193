// The divider state of one open conversation: taken once from the service's
// answers of this run (older pages fetched first when many are unread), or
// provisionally from the restored cache until those answers arrive.
import { useEffect, useMemo, useState } from 'react';
import { isFreshThisSession } from '../../foundation/freshness';
import type { ChatGroup, Message } from '../../foundation/schemas';
import { groupsKey, messagesKey } from '../../chat/keys';
import { dividerStep, firstUnreadId, senderId, type DividerState } from './divider';

export interface DividerSources {
  groupId: number;
  myId: number;
  messages: readonly Message[];
  messagesLoaded: boolean;
  messagesFetching: boolean;
  pagesHeld: number;
  hasOlder: boolean;
  olderFailed: boolean;
  fetchingOlder: boolean;
  fetchOlder: () => void;
  /** The group as the group list holds it, if it does. */
  listGroup: ChatGroup | undefined;
  listFetching: boolean;
  singleGroup: ChatGroup | undefined;
  hasTarget: boolean;
}

export interface Divider {
  state: DividerState | null;
  firstUnreadId: number | null;
  messagesFresh: boolean;
}

function countOthers(messages: readonly Message[], myId: number): number {
  let count = 0;
  for (const message of messages) if (senderId(message) !== myId) count += 1;
  return count;
}

export function useDividerState(src: DividerSources): Divider {
  const [state, setState] = useState<DividerState | null>(null);
  const messagesFresh = src.messagesLoaded && isFreshThisSession(messagesKey(src.groupId));
  const listFresh = src.listGroup !== undefined && isFreshThisSession(groupsKey(''));
  // Only the rule before a fresh state reads it: once fresh, arrivals do not count the whole cache again.
  const final = state?.fresh === true;
  const othersLoaded = useMemo(() => (final ? 0 : countOthers(src.messages, src.myId)), [final, src.messages, src.myId]);

  const step = dividerStep({
    state,
    messagesLoaded: src.messagesLoaded,
    messagesFresh,
    messagesFetching: src.messagesFetching,
    listFresh,
    listFetching: src.listFetching,
    listUnread: src.listGroup?.unread_count,
    singleUnread: src.singleGroup?.unread_count,
    othersLoaded,
    hasTarget: src.hasTarget,
    hasOlder: src.hasOlder,
    olderFailed: src.olderFailed,
    fetchingOlder: src.fetchingOlder,
    pagesHeld: src.pagesHeld,
  });
  const wantedCount = step.kind === 'set' ? step.state.count : null;
  const wantedFresh = step.kind === 'set' ? step.state.fresh : null;
  const fetchOlder = step.kind === 'fetch-older';
  const { fetchOlder: startFetch } = src;

  useEffect(() => {
    if (fetchOlder) startFetch();
  }, [fetchOlder, startFetch, src.pagesHeld]);

  // A fresh state is final; a provisional one gives way to the fresh one.
  if (wantedCount !== null && wantedFresh !== null && !state?.fresh) {
    if (state === null || state.count !== wantedCount || state.fresh !== wantedFresh) {
      setState({ count: wantedCount, fresh: wantedFresh });
    }
  }

  // Taken when the state changes, not when messages arrive later, so the
  // divider stays on its message while the conversation grows.
  const [taken, setTaken] = useState<{ state: DividerState | null; id: number | null }>({ state: null, id: null });
  let firstId = taken.id;
  if (taken.state !== state) {
    firstId = firstUnreadId(src.messages, src.myId, state);
    setTaken({ state, id: firstId });
  }
  return { state, firstUnreadId: firstId, messagesFresh };
}
