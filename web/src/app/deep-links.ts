// Links of the program's scheme and of the community's web site, turned into
// addresses of the web UI. Inside the shell, the link the program was started
// with and every link a later start hands over move the router there.
import { appRouter } from './routes';
import { safeRedirect } from './search';

const APP_SCHEME = 'brindlemoor:';

/**
 * The in-app address of a link, or null. A scheme link's host is the first
 * segment of the path ("brindlemoor://chat/42" is "/chat/42"); a web-site link
 * keeps its path whatever its host. The query stays, the fragment goes. What
 * would not be a path of this program (a path that starts with "//") is no
 * address at all.
 */
export function deepLinkToPath(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  const scheme = url.protocol.toLowerCase();
  let path: string;
  if (scheme === 'http:' || scheme === 'https:') path = url.pathname;
  else if (scheme === APP_SCHEME) path = `/${url.host}${url.pathname}`.replace(/\/+$/, '') || '/';
  else return null;
  return safeRedirect(path + url.search) ?? null;
}

/** Moves the router to the first link of the list that maps to an address; the rest are ignored. */
export function followDeepLinks(urls: unknown): void {
  if (!Array.isArray(urls)) return;
  for (const url of urls) {
    const path = typeof url === 'string' ? deepLinkToPath(url) : null;
    if (path !== null) {
      void appRouter.navigate({ href: path });
      return;
    }
  }
}

/** Shell only. Never rejects: a link that cannot be had is no link. */
export async function startDeepLinks(): Promise<void> {
  let binding: typeof import('../shell/deep-link');
  try {
    binding = await import('../shell/deep-link');
  } catch {
    return;
  }
  // Listening comes first, so that a link handed over while the start link is
  // asked for is not lost; one that arrives both ways is the same address twice.
  try {
    await binding.onOpenUrl(followDeepLinks);
  } catch {
    // Later links cannot arrive; the start link still can.
  }
  let start: string[] | null = null;
  try {
    start = await binding.getCurrent();
  } catch {
    // No start link.
  }
  followDeepLinks(start);
}
