// The signed-in member's bearer token and e-mail address. The token is a
// secret: it is kept in storage and memory only, never logged or shown.
import { useSyncExternalStore } from 'react';
import { readKey, writeKey } from './local-storage';

export interface Session {
  token: string | null;
  email: string | null;
}

export const TOKEN_KEY = 'tv.token';
export const EMAIL_KEY = 'tv.email';

let session: Session = { token: readKey(TOKEN_KEY), email: readKey(EMAIL_KEY) };
const listeners = new Set<() => void>();

function notify() {
  for (const listener of [...listeners]) listener();
}

export const sessionStore = {
  get(): Session {
    return session;
  },
  token(): string | null {
    return session.token;
  },
  signIn(token: string | null, email: string | null): void {
    session = { token, email };
    writeKey(TOKEN_KEY, token);
    writeKey(EMAIL_KEY, email);
    notify();
  },
  clear(): void {
    if (!session.token && !session.email) return;
    session = { token: null, email: null };
    writeKey(TOKEN_KEY, null);
    writeKey(EMAIL_KEY, null);
    notify();
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
};

export function useSession(): Session {
  return useSyncExternalStore(sessionStore.subscribe, sessionStore.get, sessionStore.get);
}
