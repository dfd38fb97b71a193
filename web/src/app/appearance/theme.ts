// The theme of this computer: light, dark, or following the system's colour
// scheme. The page is styled through the root element's `data-theme`; the shell
// gets the raw preference so that it can resolve "system" itself for the
// window's frame and background, also on the next start before the page paints.
import { useSyncExternalStore } from 'react';
import { isDesktop } from '../../foundation/platform';
import { readKey, writeKey } from '../../foundation/local-storage';

export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_OPTIONS: readonly { value: ThemePreference; label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

export const THEME_KEY = 'tv.theme';
const DARK_SCHEME = '(prefers-color-scheme: dark)';

/** Only the exact words are taken; anything else (including "Dark") follows the system. */
export function readStoredTheme(): ThemePreference {
  const stored = readKey(THEME_KEY);
  return stored === 'light' || stored === 'dark' ? stored : 'system';
}

function darkScheme(): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME) : null;
}

let preference: ThemePreference = readStoredTheme();
let following = false;
const listeners = new Set<() => void>();

function announce(): void {
  for (const listener of [...listeners]) listener();
}

export function resolveTheme(value: ThemePreference = preference): ResolvedTheme {
  if (value !== 'system') return value;
  return darkScheme()?.matches ? 'dark' : 'light';
}

export function applyThemeToDocument(): void {
  const theme = resolveTheme();
  const root = document.documentElement;
  root.dataset.theme = theme;
  root.style.colorScheme = theme;
}

export function syncNativeAppearance(): void {
  if (!isDesktop) return;
  void import('../../shell/core')
    .then(({ invoke }) => invoke('set_appearance', { mode: preference }))
    .catch(() => {
      // The window keeps its look; the page has its theme either way.
    });
}

function applyAndSend(): void {
  applyThemeToDocument();
  syncNativeAppearance();
}

export const themeStore = {
  get(): ThemePreference {
    return preference;
  },
  set(next: ThemePreference): void {
    preference = next;
    writeKey(THEME_KEY, next === 'system' ? null : next);
    applyAndSend();
    announce();
  },
  init(): void {
    applyAndSend();
    if (following) return;
    following = true;
    darkScheme()?.addEventListener('change', () => {
      if (preference !== 'system') return;
      applyAndSend();
      announce();
    });
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
};

export function useThemePreference(): ThemePreference {
  return useSyncExternalStore(themeStore.subscribe, themeStore.get, themeStore.get);
}

/** The theme the page shows now; changes with the preference and, for "system", with the system. */
export function useResolvedTheme(): ResolvedTheme {
  return useSyncExternalStore(themeStore.subscribe, () => resolveTheme(), () => resolveTheme());
}
