// What the sign-in page accepts: an e-mail address worth sending a link to,
// and whatever the member pastes from the mail (the whole link or its code).

/** No blanks anywhere, one "@", and a domain with a dot and at least two characters after it. */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;

export interface SignInInput {
  code: string;
  /** Present only when a pasted link carried one. */
  email?: string;
}

/**
 * A pasted sign-in link gives its code (and e-mail, when it names one); any
 * other text, a link without a code included, is taken whole as the code.
 */
export function parseSignInInput(text: string): SignInInput | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  let url: URL | null = null;
  try {
    url = new URL(trimmed);
  } catch {
    // Not a link: the text is the code.
  }
  const code = url?.searchParams.get('code');
  if (url && code) {
    const email = url.searchParams.get('email');
    return email ? { code, email } : { code };
  }
  return { code: trimmed };
}
