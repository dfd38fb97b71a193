// When the member signs out, the signed-out account's data leaves this
// computer and the sign-in page shows; this computer's own preferences (theme,
// text size, alerts, chat pane, favourite partners) stay.
import { clearPersistedCache } from '../foundation/persisted-cache';
import { clearAllDrafts } from '../foundation/drafts';
import { kvStore } from '../foundation/kv-store';
import { clearLastSync } from '../foundation/last-sync';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { postPhotosKey } from '../community/composer/photo-drafts';
import { RECENT_PARTNERS_KEY } from '../community/partners/recents';
import { appRouter } from './routes';

// The address of the account that is signed in, or null.
let rememberedEmail: string | null = sessionStore.get().email;

export function rememberSessionEmail(): void {
  rememberedEmail = sessionStore.get().email;
}

export function signOutCleanup(): void {
  const previous = rememberedEmail;
  const { token, email } = sessionStore.get();
  rememberedEmail = token ? email : null;
  if (token) return;

  if (previous) void kvStore.del(postPhotosKey(previous));
  queryClient.clear();
  clearPersistedCache();
  clearAllDrafts();
  clearLastSync();
  try {
    globalThis.localStorage.removeItem(RECENT_PARTNERS_KEY);
  } catch {
    // Storage unavailable: there is nothing to remove.
  }
  void appRouter.navigate({ to: '/login' });
}
