// The theme of this computer: light, dark, or following the system's colour
// scheme. The page is styled through the root element's `data-theme`; the shell
// gets the raw preference so that it can resolve "system" itself for the
// window's frame and background, also on the next start before the page paints.
import { isDesktop } from '../../foundation/platform';
import { readKey, writeKey } from '../../foundation/local-storage';
import { createStore, useStore } from '../../foundation/store';
import './appearance.css';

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

// The preference with the theme it showed when last applied, so that a change of
// the system's scheme under "system" is news to the subscribers too.
const state = createStore<{ preference: ThemePreference; resolved: ResolvedTheme }>({
  preference: readStoredTheme(),
  resolved: 'light',
});
let following = false;

export function resolveTheme(value: ThemePreference = state.get().preference): ResolvedTheme {
  if (value !== 'system') return value;
  return darkScheme()?.matches ? 'dark' : 'light';
}

export function applyThemeToDocument(): void {
  const theme = resolveTheme();
  const root = document.documentElement;
  root.dataset.theme = theme;
  root.style.colorScheme = theme;
  state.set((previous) => (previous.resolved === theme ? previous : { ...previous, resolved: theme }));
}

export function syncNativeAppearance(): void {
  if (!isDesktop) return;
  void import('../../shell/core')
    .then(({ invoke }) => invoke('set_appearance', { mode: state.get().preference }))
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
    return state.get().preference;
  },
  set(next: ThemePreference): void {
    writeKey(THEME_KEY, next === 'system' ? null : next);
    const resolved = resolveTheme(next);
    state.set((previous) =>
      previous.preference === next && previous.resolved === resolved ? previous : { preference: next, resolved },
    );
    applyAndSend();
  },
  init(): void {
    applyAndSend();
    if (following) return;
    following = true;
    darkScheme()?.addEventListener('change', () => {
      if (state.get().preference === 'system') applyAndSend();
    });
  },
  subscribe: state.subscribe,
};

export function useThemePreference(): ThemePreference {
  return useStore(state).preference;
}

/** The theme the page shows now; changes with the preference and, for "system", with the system. */
export function useResolvedTheme(): ResolvedTheme {
  useStore(state);
  return resolveTheme();
}
