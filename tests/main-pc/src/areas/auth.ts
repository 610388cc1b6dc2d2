import type { ApprovalAnswer, MeAnswer, PinStaffEntry, SignInAnswer, StaffUser } from '../../../../web/src/api/contract/index.ts';
import { PERMISSIONS } from '../model/permissions.ts';
import type { Restaurant, StaffRecord } from '../model/restaurant.ts';
import { fail, newApproval, type Api } from '../rules.ts';
import type { Services } from '../server.ts';
import { secret } from '../store.ts';

const REMEMBER_MS = 30 * 86_400_000;

export function publicUser(user: StaffRecord): StaffUser {
  return { id: user.id, username: user.username, fullName: user.fullName, roleName: user.roleName, permissions: [...user.permissions] };
}

/** Sign-in, sessions, remembered sign-ins and manager approvals. */
export function authArea(api: Api, services: Services): void {
  const signIn = (r: Restaurant, user: StaffRecord, remember: boolean): SignInAnswer => {
    const token = secret();
    services.store.sessions.set(token, user.id);
    const answer: SignInAnswer = { token, user: publicUser(user) };
    if (remember) {
      const rememberToken = secret();
      const expiresAt = r.clock.now() + REMEMBER_MS;
      r.rememberTokens.set(rememberToken, { staffId: user.id, expiresAt });
      answer.rememberToken = rememberToken;
      answer.rememberExpiresAt = r.clock.iso(expiresAt);
    }
    return answer;
  };

  api.get('/api/v1/auth/pin-staff', { access: 'device' }, (ctx): PinStaffEntry[] =>
    ctx.r.staff
      .filter((s) => s.active)
      .map((s) => ({ ...publicUser(s), pinLength: s.pin.length, isOwner: s.isOwner, isAdmin: s.isAdmin })),
  );

  api.post('/api/v1/auth/pin-login', { access: 'device' }, (ctx) => {
    const user = ctx.r.staffById(ctx.body.text('staffId'));
    if (!user || user.pin !== ctx.body.text('pin')) fail(401, 'INVALID_CREDENTIALS', 'Wrong PIN. Try again.');
    return signIn(ctx.r, user!, ctx.body.bool('remember'));
  });

  api.post('/api/v1/auth/login', { access: 'device' }, (ctx) => {
    const user = ctx.r.staffByName(ctx.body.text('username').trim());
    if (!user || user.password !== ctx.body.text('password')) fail(401, 'INVALID_CREDENTIALS', 'Wrong user name or password.');
    return signIn(ctx.r, user!, ctx.body.bool('remember'));
  });

  api.post('/api/v1/auth/remember-login', { access: 'device' }, (ctx) => {
    const remembered = ctx.r.rememberTokens.get(ctx.body.text('token'));
    const user = remembered && ctx.r.staffById(remembered.staffId);
    if (!remembered || !user || user.username !== ctx.body.text('username') || remembered.expiresAt < ctx.now) {
      fail(401, 'REMEMBER_EXPIRED', 'The saved sign-in has expired. Sign in with your PIN.');
    }
    // The token stays valid for its 30 days: the station keeps it and signs in with it again.
    return signIn(ctx.r, user!, false);
  });

  api.post('/api/v1/auth/remember-forget', { access: 'device' }, (ctx) => {
    ctx.r.rememberTokens.delete(ctx.body.text('token'));
  });

  api.post('/api/v1/auth/logout', {}, (ctx) => {
    const token = /^Bearer (.+)$/.exec(ctx.req.headers.authorization ?? '')![1];
    services.store.sessions.delete(token);
  });

  api.get('/api/v1/auth/me', {}, (ctx): MeAnswer => ({ user: publicUser(ctx.user) }));

  api.post('/api/v1/auth/approvals', {}, (ctx): ApprovalAnswer => {
    const permission = ctx.body.text('permission', { required: true });
    if (permission && !(PERMISSIONS as readonly string[]).includes(permission)) ctx.body.invalid('permission', 'Unknown permission.');
    const username = ctx.body.text('approverUsername', { required: true }).trim();
    const pin = ctx.body.text('pin', { required: true });
    ctx.body.text('reason', { max: 200 });
    ctx.body.done();
    const approver = ctx.r.staffByName(username);
    if (!approver || approver.pin !== pin) fail(403, 'APPROVAL_DENIED', 'Wrong manager user name or PIN.');
    if (!approver!.permissions.includes(permission as never)) {
      fail(403, 'APPROVAL_DENIED', `${approver!.fullName} may not approve this (${permission}).`);
    }
    const approvalToken = secret();
    ctx.r.approvals.set(approvalToken, newApproval(ctx.r, permission, approver!, ctx.user));
    return { approvalToken, approver: publicUser(approver!) };
  });
}
