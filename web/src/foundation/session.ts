// The signed-in member's bearer token and e-mail address. The token is a
// secret: it is kept in storage and memory only, never logged or shown.
import { readKey, writeKey } from './local-storage';
import { createStore, useStore } from './store';

export interface Session {
  token: string | null;
  email: string | null;
}

export const TOKEN_KEY = 'tv.token';
export const EMAIL_KEY = 'tv.email';

const session = createStore<Session>({ token: readKey(TOKEN_KEY), email: readKey(EMAIL_KEY) });

export const sessionStore = {
  get: session.get,
  token(): string | null {
    return session.get().token;
  },
  signIn(token: string | null, email: string | null): void {
    writeKey(TOKEN_KEY, token);
    writeKey(EMAIL_KEY, email);
    session.set({ token, email });
  },
  clear(): void {
    const { token, email } = session.get();
    if (!token && !email) return;
    writeKey(TOKEN_KEY, null);
    writeKey(EMAIL_KEY, null);
    session.set({ token: null, email: null });
  },
  subscribe: session.subscribe,
};

export function useSession(): Session {
  return useStore(session);
}
