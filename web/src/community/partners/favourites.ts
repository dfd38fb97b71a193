// The member's favourite partners on this computer, in the order they were added.
import { readKey, writeKey } from '../../foundation/local-storage';
import { createStore, useStore } from '../../foundation/store';

export const FAVOURITES_KEY = 'tv.partners.favourites';

function readFavourites(): number[] {
  try {
    const parsed: unknown = JSON.parse(readKey(FAVOURITES_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((id): id is number => typeof id === 'number' && Number.isFinite(id)) : [];
  } catch {
    return [];
  }
}

const favourites = createStore<readonly number[]>(readFavourites());

export function toggleFavouritePartner(id: number): void {
  favourites.set((list) => (list.includes(id) ? list.filter((item) => item !== id) : [...list, id]));
  writeKey(FAVOURITES_KEY, JSON.stringify(favourites.get()));
}

export function useFavouritePartners(): readonly number[] {
  return useStore(favourites);
}
