// Sign-in by e-mail code, and the signed-in member's own record.
import { api } from './api-client';
import { authResultSchema, meSchema, type Me, type ProfileUpdate, type User } from './schemas';
import { sessionStore } from './session';

export function meKey() {
  return ['me'] as const;
}

export async function sendMagicLink(email: string): Promise<void> {
  await api.post('api/auth/send-magic-link', { email }, { auth: false });
}

/**
 * Exchanges the mailed code for a token and signs in with the address the
 * service answers, which is the account's own spelling of it.
 */
export async function swapCodeForToken(email: string, code: string): Promise<User> {
  const result = await api.post('api/auth/swap-code-for-token', { email, code }, { auth: false, schema: authResultSchema });
  sessionStore.signIn(result.token, result.user.email);
  return result.user;
}

export function fetchMe(): Promise<Me> {
  return api.get('api/users', { schema: meSchema });
}

export function updateProfile(update: ProfileUpdate): Promise<Me> {
  return api.patch('api/users', update, { schema: meSchema });
}

export async function deleteAccount(): Promise<void> {
  await api.delete('api/user');
}
