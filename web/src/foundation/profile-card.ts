// The one profile card of the page: opened from a member's avatar or name,
// shown by `ProfileCardHost`.
import type { MouseEvent } from 'react';
import type { UserSummary } from './schemas';
import { createStore } from './store';

export const PROFILE_CARD_WIDTH = 300;

export interface ProfileCardState {
  user: UserSummary;
  rect: DOMRect;
  returnFocus: HTMLElement;
}

const card = createStore<ProfileCardState | null>(null);

export const getProfileCard = card.get;
export const subscribeProfileCard = card.subscribe;

export function openProfileCard(user: UserSummary, element: HTMLElement): void {
  card.set({ user, rect: element.getBoundingClientRect(), returnFocus: element });
}

export function closeProfileCard(): void {
  card.set(null);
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
