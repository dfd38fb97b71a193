// Gates for addresses that come from outside (messages, posts, the service):
// only the listed schemes pass, and what passes is the parser's normal form.

function normalised(text: string | null | undefined, schemes: readonly string[]): string | null {
  if (!text) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return schemes.includes(url.protocol) ? url.href : null;
}

const HTTP_SCHEMES = ['http:', 'https:'] as const;
const EXTERNAL_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'] as const;

export function safeHttpUrl(text: string | null | undefined): string | null {
  return normalised(text, HTTP_SCHEMES);
}

export function safeExternalUrl(text: string | null | undefined): string | null {
  return normalised(text, EXTERNAL_SCHEMES);
}
