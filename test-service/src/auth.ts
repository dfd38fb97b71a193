// Sign-in by e-mailed link and code, and the bearer tokens it hands out.
// No mail leaves the machine: every mail is kept in the mailbox instead.
import { createHash, randomBytes, randomInt } from 'node:crypto';

/** Sign-in links expire after 30 minutes, as the sign-in page tells the member. */
export const CODE_TTL_MS = 30 * 60 * 1000;
/** Wrong codes allowed for one address before its code is void. */
export const MAX_CODE_ATTEMPTS = 5;
const MAILS_KEPT_PER_ADDRESS = 10;
// No 0/O or 1/I, so a person can copy a code from the mail without guessing.
const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const CODE_LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ';
const CODE_LENGTH = 8;

export interface Mail {
  to: string;
  subject: string;
  text: string;
  link: string;
  code: string;
  sent_at: string;
}

interface PendingCode {
  code: string;
  expiresAt: number;
  attempts: number;
}

export type SwapOutcome = { ok: true } | { ok: false; reason: 'invalid' | 'expired' };

export class Auth {
  private readonly codes = new Map<string, PendingCode>();
  /** SHA-256 of each token to its member, so no token is kept as it was handed out. */
  private readonly tokens = new Map<string, number>();
  private readonly mailbox = new Map<string, Mail[]>();

  constructor(private readonly now: () => number) {}

  /** Makes a new code for the address (replacing any earlier one) and mails the link. */
  sendMagicLink(email: string): Mail {
    const address = email.toLowerCase();
    const code = newCode();
    this.codes.set(address, { code, expiresAt: this.now() + CODE_TTL_MS, attempts: 0 });
    const link = `brindlemoor://magic-link/consume?code=${encodeURIComponent(code)}&email=${encodeURIComponent(email)}`;
    const mail: Mail = {
      to: email,
      subject: 'Your Brindlemoor sign-in link',
      text:
        `Open this link to sign in to Brindlemoor:\n${link}\n\n` +
        `Or paste this code into the app: ${code}\n\nThe link and the code expire in 30 minutes.`,
      link,
      code,
      sent_at: new Date(this.now()).toISOString(),
    };
    const mails = this.mailbox.get(address) ?? [];
    mails.push(mail);
    if (mails.length > MAILS_KEPT_PER_ADDRESS) mails.shift();
    this.mailbox.set(address, mails);
    return mail;
  }

  /** Uses up the address's code when it matches; each code works once. */
  consumeCode(email: string, code: string): SwapOutcome {
    const address = email.toLowerCase();
    const pending = this.codes.get(address);
    if (!pending) return { ok: false, reason: 'invalid' };
    if (this.now() > pending.expiresAt) {
      this.codes.delete(address);
      return { ok: false, reason: 'expired' };
    }
    if (pending.code !== code.trim().toUpperCase()) {
      pending.attempts += 1;
      if (pending.attempts >= MAX_CODE_ATTEMPTS) this.codes.delete(address);
      return { ok: false, reason: 'invalid' };
    }
    this.codes.delete(address);
    return { ok: true };
  }

  lastMail(email: string): Mail | undefined {
    const mails = this.mailbox.get(email.toLowerCase());
    return mails?.[mails.length - 1];
  }

  issueToken(userId: number): string {
    const token = randomBytes(32).toString('base64url');
    this.tokens.set(hash(token), userId);
    return token;
  }

  userIdFor(token: string): number | undefined {
    return this.tokens.get(hash(token));
  }

  revokeAllFor(userId: number): void {
    for (const [key, owner] of this.tokens) if (owner === userId) this.tokens.delete(key);
  }
}

function hash(token: string): string {
  return createHash('sha256').update(token).digest('hex');
}

/** Letters and digits with at least one letter: a code of digits alone would reach the consume page as a number. */
function newCode(): string {
  const chars = Array.from({ length: CODE_LENGTH }, () => CODE_ALPHABET[randomInt(CODE_ALPHABET.length)]!);
  if (!chars.some((c) => CODE_LETTERS.includes(c))) chars[randomInt(CODE_LENGTH)] = CODE_LETTERS[randomInt(CODE_LETTERS.length)]!;
  return chars.join('');
}
