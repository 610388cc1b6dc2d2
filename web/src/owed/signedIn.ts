/**
 * Who is signed in at this station, set together with the session token, so
 * that what someone pressed is sent again only in their own session.
 */
import type { Who } from './entries';

let current: Who | null = null;

export function setSignedIn(who: Who | null): void {
  current = who;
}

export const signedIn = (): Who | null => current;
