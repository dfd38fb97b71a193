// Two rules the desktop window needs and a browser tab does not: a link to
// another site opens in the member's browser instead of taking the program's
// own view off its page, and the web view's context menu appears only where it
// is of use (text fields and selected text).
import { openExternal } from '../foundation/platform';

export type LinkRoute =
  /** Leave the click to the page: an address of the program, or a kind the page cannot leave by. */
  | { kind: 'inside' }
  /** A web address of another origin: opened outside. */
  | { kind: 'outside'; url: string }
  /** The program's own scheme with another host: it would leave the program, so it goes nowhere. */
  | { kind: 'nowhere' };

// Origins are compared by scheme and host (with its port) of the parsed
// addresses: the address parser reports no origin for a scheme it does not
// know, which the program's own scheme is.
function sameOrigin(a: URL, b: URL): boolean {
  return a.protocol === b.protocol && a.host === b.host;
}

/** Where a link's `href`, as written, leads from the page at `pageHref`. */
export function routeLink(href: string, pageHref: string): LinkRoute {
  let url: URL;
  let page: URL;
  try {
    page = new URL(pageHref);
    url = new URL(href, page);
  } catch {
    return { kind: 'inside' };
  }
  if (sameOrigin(url, page)) return { kind: 'inside' };
  if (url.protocol === 'http:' || url.protocol === 'https:') return { kind: 'outside', url: url.href };
  if (url.protocol === page.protocol) return { kind: 'nowhere' };
  return { kind: 'inside' };
}

function onClick(event: MouseEvent) {
  // A component that handled the click itself (opening the link its own way) has the last word.
  if (event.defaultPrevented || !(event.target instanceof Element)) return;
  const link = event.target.closest('a[href], area[href]');
  const href = link?.getAttribute('href');
  if (href == null) return;
  const route = routeLink(href, window.location.href);
  if (route.kind === 'inside') return;
  event.preventDefault();
  if (route.kind === 'outside') openExternal(route.url).catch(() => {});
}

/** True where the web view's own context menu may show. */
export function allowsContextMenu(target: EventTarget | null, selection: string): boolean {
  const element = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  if (element?.closest('input, textarea, [contenteditable="true"]')) return true;
  return selection !== '';
}

function onContextMenu(event: MouseEvent) {
  const selection = window.getSelection()?.toString() ?? '';
  if (!allowsContextMenu(event.target, selection)) event.preventDefault();
}

export function installShellDocumentRules(target: Document = document): void {
  target.addEventListener('click', onClick);
  target.addEventListener('contextmenu', onContextMenu);
}
