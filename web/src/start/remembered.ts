import { apiPost } from '../api/client';

/** A sign-in kept on this PC; the PIN or password itself is never stored. */
export interface RememberedSignIn {
  username: string;
  token: string;
  expiresAt: string;
}

export const REMEMBER_KEY = 'tavolen.login.remember';

/** The stored sign-in, or null when there is none or it no longer counts. */
export function loadRememberedSignIn(now = Date.now()): RememberedSignIn | null {
  try {
    const raw = localStorage.getItem(REMEMBER_KEY);
    if (raw === null) return null;
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null) return null;
    const { username, token, expiresAt } = value as Record<string, unknown>;
    if (typeof username !== 'string' || username === '') return null;
    if (typeof token !== 'string' || token === '') return null;
    if (typeof expiresAt !== 'string') return null;
    const until = Date.parse(expiresAt);
    if (Number.isNaN(until) || until <= now) return null;
    return { username, token, expiresAt };
  } catch {
    return null;
  }
}

/** Stores a remembered sign-in; null removes it. Storage failures are ignored. */
export function storeRememberedSignIn(value: RememberedSignIn | null): void {
  try {
    if (value) localStorage.setItem(REMEMBER_KEY, JSON.stringify(value));
    else localStorage.removeItem(REMEMBER_KEY);
  } catch {
    // A full or refused storage only means the next start asks for the PIN.
  }
}

/** Withdraws a remember token at the main PC; failures do not matter. */
export function forgetRememberToken(token: string): void {
  apiPost('/api/v1/auth/remember-forget', { token }).catch(() => undefined);
}

/** The main PC's answer to a sign-in with remember-me: keep, replace or drop what is stored. */
export function keepRememberedAfterSignIn(
  previous: RememberedSignIn | null,
  ticked: boolean,
  username: string,
  rememberToken: string | undefined,
  rememberExpiresAt: string | undefined,
): void {
  if (previous && previous.token !== rememberToken) forgetRememberToken(previous.token);
  if (ticked && rememberToken) {
    storeRememberedSignIn({ username, token: rememberToken, expiresAt: rememberExpiresAt ?? '' });
  } else {
    storeRememberedSignIn(null);
  }
}
