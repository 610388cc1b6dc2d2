/**
 * The rules every route follows, in one place: who may call it (session,
 * permission, manager approval), `expectedVersion` against the record's
 * `version`, `requestId` replay, and the change notices a write sends.
 * Areas describe a route with `RouteOptions` and get a `Ctx`; they never
 * check these things by hand.
 */
import type { IncomingMessage } from 'node:http';
import type { ServerEventKind } from '../../../web/src/api/contract/index.ts';
import { Body } from './body.ts';
import { approvalRequired, fail } from './errors.ts';
import type { Permission } from './model/permissions.ts';
import { APPROVAL_LIFETIME_MS, type Restaurant, type StaffRecord } from './model/restaurant.ts';
import type { Method, PathParams } from './router.ts';

export interface RouteOptions {
  /**
   * "session" (the default): a signed-in user on a paired device. "device": a
   * paired device, nobody signed in (sign-in itself, images). "open": no
   * device token either (pairing; /dev has its own token).
   */
  access?: 'session' | 'device' | 'open';
  /** The user must hold one of these. */
  permission?: Permission | readonly Permission[];
  /** A user without the permission may carry an `approvalToken` for it instead. */
  approval?: boolean;
  /**
   * Once-only: `requestId` is required, and a repeat gets the first answer
   * without a second effect. A function decides per body (a preview that
   * changes nothing is never replayed).
   */
  once?: boolean | ((body: Record<string, unknown>) => boolean);
}

/** A non-JSON answer (images). */
export class RawAnswer {
  constructor(
    readonly contentType: string,
    readonly data: string | Buffer,
    readonly headers: Record<string, string> = {},
  ) {}
}

/** A JSON answer with a status other than 200. */
export class Answer {
  constructor(
    readonly status: number,
    readonly body: unknown,
  ) {}
}

export { approvalRequired, fail, notFound } from './errors.ts';

export interface Versioned {
  version: number;
}

export class Ctx<P = Record<string, string>> {
  readonly body: Body;
  private readonly notices: { kind: ServerEventKind; id?: string }[] = [];
  private readonly approvalsToUse: string[] = [];
  private staff: StaffRecord | null;

  constructor(
    readonly r: Restaurant,
    readonly req: IncomingMessage,
    readonly params: P,
    readonly query: URLSearchParams,
    raw: Record<string, unknown>,
    staff: StaffRecord | null,
  ) {
    this.body = new Body(raw);
    this.staff = staff;
  }

  /** The signed-in user (every "session" route has one). */
  get user(): StaffRecord {
    if (!this.staff) return fail(401, 'UNAUTHENTICATED', 'Your session has ended. Please sign in again.');
    return this.staff;
  }

  get now(): number {
    return this.r.clock.now();
  }

  can(permission: Permission): boolean {
    return this.staff?.permissions.includes(permission) ?? false;
  }

  /**
   * The user must hold `permission`. With `approval`, a user without it may
   * send an approval token for it; the token is used up only when the write
   * succeeds. Call it from a handler when the need depends on the request
   * (a large discount, a paid order). A write that needs two approvals
   * names the body member of the second token in `tokenField`.
   */
  require(permission: Permission, options: { approval?: boolean; tokenField?: string } = {}): void {
    if (this.can(permission)) return;
    if (!options.approval) fail(403, 'FORBIDDEN', `You do not have the permission for this (${permission}).`);
    const raw = this.body.raw[options.tokenField ?? 'approvalToken'];
    const token = typeof raw === 'string' ? raw : '';
    if (!token) approvalRequired(permission);
    const approval = this.r.approvals.get(token);
    if (!approval || approval.expiresAt < this.now) {
      approvalRequired(permission, 'The approval has expired. Ask the manager again');
    }
    if (approval!.used || this.approvalsToUse.includes(token)) {
      approvalRequired(permission, 'That approval was already used. Ask the manager again');
    }
    if (approval!.permission !== permission) {
      approvalRequired(permission, 'That approval was for something else. Ask the manager again');
    }
    this.approvalsToUse.push(token);
  }

  /** The body's `expectedVersion` must be the record's `version`. */
  expectVersion(record: Versioned, code = 'ORDER_CHANGED', message = 'This order was changed on another screen. It has been loaded again; check it and try again.'): void {
    const expected = this.body.int('expectedVersion', { min: 0 });
    this.body.done();
    if (expected !== record.version) fail(409, code, message);
  }

  /** Raises the record's version and queues its notice. */
  bump(record: Versioned & { id: string }, kind: ServerEventKind = 'order.changed'): void {
    record.version += 1;
    this.changed(kind, record.id);
  }

  /** Queues a change notice; notices go out only when the write succeeds. */
  changed(kind: ServerEventKind, id?: string): void {
    if (!this.notices.some((n) => n.kind === kind && n.id === id)) this.notices.push({ kind, id });
  }

  /** For the dispatcher: a successful write uses its approvals and hands over its notices. */
  commit(): { kind: ServerEventKind; id?: string }[] {
    for (const token of this.approvalsToUse) {
      const approval = this.r.approvals.get(token);
      if (approval) approval.used = true;
    }
    return this.notices;
  }
}

export type Handler<P> = (ctx: Ctx<P>) => unknown;

export interface RouteDef {
  method: Method;
  pattern: string;
  options: RouteOptions;
  handler: Handler<Record<string, string>>;
}

/** What an area module gets to define its routes. */
export class Api {
  readonly routes: RouteDef[] = [];

  private add<P extends string>(method: Method, pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.routes.push({ method, pattern, options, handler: handler as Handler<Record<string, string>> });
  }

  get<P extends string>(pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.add('GET', pattern, options, handler);
  }
  post<P extends string>(pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.add('POST', pattern, options, handler);
  }
  put<P extends string>(pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.add('PUT', pattern, options, handler);
  }
  patch<P extends string>(pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.add('PATCH', pattern, options, handler);
  }
  delete<P extends string>(pattern: P, options: RouteOptions, handler: Handler<PathParams<P>>) {
    this.add('DELETE', pattern, options, handler);
  }
}

/** The checks that run before a handler, in order: access, permission, once-only replay. */
export function checkAccess(route: RouteDef, ctx: Ctx<unknown>): void {
  const { options } = route;
  if ((options.access ?? 'session') === 'session') void ctx.user;
  if (options.permission) {
    const list = (typeof options.permission === 'string' ? [options.permission] : options.permission) as Permission[];
    if (!list.some((p) => ctx.can(p))) ctx.require(list[0], { approval: options.approval });
  }
}

export function replayKey(route: RouteDef, path: string, ctx: Ctx<unknown>): string | null {
  const once = route.options.once;
  if (!once || (typeof once === 'function' && !once(ctx.body.raw))) return null;
  const requestId = ctx.body.text('requestId', { required: true, max: 100 });
  ctx.body.done();
  return `${route.method} ${path} ${requestId}`;
}

export function newApproval(r: Restaurant, permission: string, approver: StaffRecord, requester: StaffRecord) {
  return { permission, approverId: approver.id, requestedById: requester.id, expiresAt: r.clock.now() + APPROVAL_LIFETIME_MS, used: false };
}
