import { ApiError, apiPost } from '../api/client';
import type { SignInAnswer, StaffUser } from '../api/session';

/** An entry of the PIN staff list. */
export interface StaffEntry extends StaffUser {
  pinLength?: number;
  isOwner?: boolean;
  isAdmin?: boolean;
}

export const BAD_SIGN_IN_MESSAGE = 'The main PC sent an unreadable sign-in answer. Try again, or ask for help.';

const isText = (value: unknown): value is string => typeof value === 'string';

/** Checks a sign-in answer before anything relies on it. */
export function signInAnswer(value: unknown): SignInAnswer {
  const bad = () => new ApiError(200, 'BAD_ANSWER', BAD_SIGN_IN_MESSAGE);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw bad();
  const answer = value as Record<string, unknown>;
  const user = answer.user as Record<string, unknown> | null | undefined;
  if (!isText(answer.token) || answer.token === '') throw bad();
  if (typeof user !== 'object' || user === null || Array.isArray(user)) throw bad();
  if (!isText(user.id) || !isText(user.username) || !Array.isArray(user.permissions)) throw bad();
  const normalized: SignInAnswer = {
    token: answer.token,
    user: {
      id: user.id,
      username: user.username,
      fullName: isText(user.fullName) ? user.fullName : user.username,
      roleName: isText(user.roleName) ? user.roleName : '',
      permissions: user.permissions.filter(isText),
    },
  };
  if (isText(answer.rememberToken) && answer.rememberToken !== '') normalized.rememberToken = answer.rememberToken;
  if (isText(answer.rememberExpiresAt)) normalized.rememberExpiresAt = answer.rememberExpiresAt;
  return normalized;
}

export const pinLogin = async (staffId: string, pin: string, remember: boolean) =>
  signInAnswer(await apiPost('/api/v1/auth/pin-login', { staffId, pin, remember }));

export const passwordLogin = async (username: string, password: string, remember: boolean) =>
  signInAnswer(await apiPost('/api/v1/auth/login', { username, password, remember }));

export const rememberLogin = async (username: string, token: string) =>
  signInAnswer(await apiPost('/api/v1/auth/remember-login', { username, token }));

/** Who is preselected: the owner, else an admin, else the only entry. */
export function defaultStaffId(staff: StaffEntry[]): string {
  const owner = staff.find((s) => s.isOwner);
  if (owner) return owner.id;
  const admin = staff.find((s) => s.isAdmin);
  if (admin) return admin.id;
  return staff.length === 1 ? staff[0].id : '';
}

export function staffLabel(entry: StaffEntry): string {
  const base = `${entry.username} — ${entry.fullName}`;
  return entry.roleName ? `${base} (${entry.roleName})` : base;
}
