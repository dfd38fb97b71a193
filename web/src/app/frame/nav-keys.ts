// Ctrl (Cmd on macOS) with a digit or a comma moves between the main
// destinations, from anywhere in the page, text fields included.
import { useRouter } from '@tanstack/react-router';
import { useEffect } from 'react';
import { PRIMARY_NAV_ITEMS } from './nav-items';

export type NavKeyTarget = (typeof PRIMARY_NAV_ITEMS)[number]['to'] | '/settings';

/** Where a key press leads, or null when it is not one of the navigation keys. */
export function navKeyTarget(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>, mac: boolean): NavKeyTarget | null {
  const modifier = mac ? event.metaKey : event.ctrlKey;
  if (!modifier || event.altKey || event.shiftKey) return null;
  if (event.key === ',') return '/settings';
  const digit = Number(event.key);
  if (!/^[1-9]$/.test(event.key)) return null;
  return PRIMARY_NAV_ITEMS[digit - 1]?.to ?? null;
}

export function useNavigationKeys({ enabled, mac, onNavigate }: { enabled: boolean; mac: boolean; onNavigate: () => void }): void {
  const router = useRouter();
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const to = navKeyTarget(event, mac);
      if (!to) return;
      event.preventDefault();
      onNavigate();
      void router.navigate({ to });
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled, mac, onNavigate, router]);
}
