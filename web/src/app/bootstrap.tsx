// The web UI's start, once per page, after every module has loaded.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createPageOutbox } from '../chat/outbox';
import { trackSessionFreshness } from '../foundation/freshness';
import { isDesktop } from '../foundation/platform';
import { queryClient } from '../foundation/query-client';
import { sessionStore } from '../foundation/session';
import { AppRoot } from './app-root';
import { textSizeStore } from './appearance/text-size';
import { themeStore } from './appearance/theme';
import { startDeepLinks } from './deep-links';
import { installShellDocumentRules } from './shell-document-rules';
import { rememberSessionEmail, signOutCleanup } from './sign-out-cleanup';

let started = false;

export function bootstrap(): void {
  if (started) return;
  started = true;

  trackSessionFreshness(queryClient);
  themeStore.init();
  // One outbox for the page, not for one frame: it follows the session itself,
  // and what is on its way goes on while a page outside the signed-in frame
  // shows (a sign-in link's question, the updater's restart).
  const outbox = createPageOutbox();
  outbox.start();

  // Subscribers run in the order they subscribed: the modules' own session
  // subscribers, the freshness tracker and the outbox above see a sign-out
  // before this clean-up moves to the sign-in page.
  rememberSessionEmail();
  sessionStore.subscribe(signOutCleanup);

  if (isDesktop) {
    textSizeStore.restore();
    void startDeepLinks();
    installShellDocumentRules(document);
  }

  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <AppRoot outbox={outbox} />
    </StrictMode>,
  );
}
