import { createContext, useContext } from 'react';

export interface StaffUser {
  id: string;
  username: string;
  fullName: string;
  roleName: string;
  permissions: string[];
}

export interface SignInAnswer {
  token: string;
  user: StaffUser;
  rememberToken?: string;
  rememberExpiresAt?: string;
}

export interface Session {
  user: StaffUser;
  can: (permission: string) => boolean;
  signOut: () => void;
}

export function makeSession(user: StaffUser, signOut: () => void): Session {
  const granted = new Set(Array.isArray(user.permissions) ? user.permissions : []);
  return { user, can: (permission) => granted.has(permission), signOut };
}

export const SessionContext = createContext<Session | null>(null);

export function useSession(): Session {
  const session = useContext(SessionContext);
  if (!session) throw new Error('useSession must be used inside a signed-in screen');
  return session;
}
