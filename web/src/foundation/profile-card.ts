// The one profile card of the page: opened from a member's avatar or name,
// shown by `ProfileCardHost`.
import type { MouseEvent } from 'react';
import type { UserSummary } from './schemas';

export const PROFILE_CARD_WIDTH = 300;

export interface ProfileCardState {
  user: UserSummary;
  rect: DOMRect;
  returnFocus: HTMLElement;
}

type Listener = () => void;

let card: ProfileCardState | null = null;
const listeners = new Set<Listener>();

function set(next: ProfileCardState | null): void {
  card = next;
  for (const listener of [...listeners]) listener();
}

export function getProfileCard(): ProfileCardState | null {
  return card;
}

export function subscribeProfileCard(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function openProfileCard(user: UserSummary, element: HTMLElement): void {
  set({ user, rect: element.getBoundingClientRect(), returnFocus: element });
}

export function closeProfileCard(): void {
  if (card !== null) set(null);
}

/** Turns an avatar or a name into a button that opens the member's card. */
export function profileCardTrigger(user: UserSummary) {
  return {
    type: 'button' as const,
    'aria-label': `View ${user.name || 'member'}'s profile`,
    onClick(event: MouseEvent<HTMLElement>) {
      event.stopPropagation();
      event.preventDefault();
      openProfileCard(user, event.currentTarget);
    },
  };
}
