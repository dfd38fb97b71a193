// New messages below the rows: followed while the member is at the bottom at
// the live edge, otherwise counted as unseen (only others' messages count).
import { useState, type RefObject } from 'react';
import type { Message } from '../../foundation/schemas';
import { senderId } from './divider';
import type { WindowIntent } from './window-intent';

export interface ArrivalsOptions {
  intentRef: RefObject<WindowIntent>;
  messages: readonly Message[];
  ids: readonly number[];
  myId: number;
}

export interface Arrivals {
  unseen: number;
  setUnseen: (update: number | ((was: number) => number)) => void;
  /**
   * The layout step's last rule: when the newest loaded message is new since it
   * was last looked at, follows it (`follow`) or counts what arrived.
   */
  noteArrivals: (follow: boolean, scrollToBottom: (behavior: ScrollBehavior) => void) => void;
}

export function useArrivals({ intentRef, messages, ids, myId }: ArrivalsOptions): Arrivals {
  const [unseen, setUnseen] = useState(0);

  const noteArrivals = (follow: boolean, scrollToBottom: (behavior: ScrollBehavior) => void) => {
    const i = intentRef.current;
    const newest = messages[messages.length - 1];
    if (!newest || newest.id === i.lastSeenId) return;
    // A fetched newer page and the reset to the latest page bring no new messages.
    if (i.expectingAppend) {
      i.expectingAppend = false;
      i.lastSeenId = newest.id;
      return;
    }
    // Arrivals can land together in one render: only the others' messages among them count.
    const previousAt = i.lastSeenId === null ? -1 : ids.indexOf(i.lastSeenId);
    const arrived = previousAt >= 0 ? messages.slice(previousAt + 1) : [newest];
    i.lastSeenId = newest.id;
    if (follow) scrollToBottom('smooth');
    else {
      const added = arrived.filter((m) => senderId(m) !== myId).length;
      if (added > 0) setUnseen((n) => n + added);
    }
  };

  return { unseen, setUnseen, noteArrivals };
}
