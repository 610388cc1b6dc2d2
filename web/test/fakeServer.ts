import { vi } from 'vitest';
import { fakeOwed } from './owedFixtures';

export interface Call {
  method: string;
  path: string;
  body: unknown;
  authorization: string | null;
}

type Reply = { status?: number; body?: unknown } | Promise<{ status?: number; body?: unknown }>;
export type Routes = Record<string, (body: unknown, call: Call) => Reply>;

/**
 * Stubs fetch with a small table of "METHOD /path" answers standing in for the
 * relay and the main PC; unknown paths get the relay's not-found envelope.
 */
export function fakeServer(routes: Routes) {
  const calls: Call[] = [];
  // The station's record on this PC answers as the relay does, apart from the calls a test looks at.
  const owed = fakeOwed();
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const path = url.replace('http://127.0.0.1:7421', '');
    const headers = (init.headers ?? {}) as Record<string, string>;
    const call: Call = {
      method: init.method ?? 'GET',
      path,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
      authorization: headers.Authorization ?? null,
    };
    const kept = owed.reply({ method: call.method, path, body: (call.body ?? {}) as Record<string, unknown> });
    if (kept) return new Response(JSON.stringify(kept.body), { status: kept.status ?? 200 });
    calls.push(call);
    const route = routes[`${call.method} ${path}`];
    if (!route) return new Response('{"error":{"code":"NOT_FOUND","message":"nothing here"}}', { status: 404 });
    const reply = await route(call.body, call);
    if (reply.status === 0) throw new TypeError('Failed to fetch');
    const status = reply.status ?? 200;
    const text = reply.body === undefined ? null : typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body);
    return new Response(status === 204 ? null : text, { status });
  });
  vi.stubGlobal('fetch', fetch);
  return { calls, fetch, paths: () => calls.map((c) => `${c.method} ${c.path}`) };
}

export const envelope = (status: number, code: string, message: string) => ({ status, body: { error: { code, message } } });

export const HEALTHY = { body: { status: 'ok', service: 'ovo-server', version: '4.2.0' } };

export const FINGERPRINT = '3f1a9c0b7d2e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c';

export const PAIRED = {
  paired: true,
  kind: 'cashier',
  name: 'Till 1',
  restaurantName: 'Saffron Table',
  hosts: ['192.168.1.10'],
  port: 7443,
  fingerprint: FINGERPRINT,
};

export const STAFF = [
  { id: 'u-owner', username: 'anita', fullName: 'Anita Rao', roleName: 'Owner', permissions: ['orders.create', 'bills.settle'], pinLength: 4, isOwner: true, isAdmin: true },
  { id: 'u-cook', username: 'ravi', fullName: 'Ravi Kumar', roleName: '', permissions: ['kitchen.view'], pinLength: 4, isOwner: false, isAdmin: false },
];

export const signInAnswerFor = (index: number, extra: Record<string, unknown> = {}) => {
  const { pinLength: _p, isOwner: _o, isAdmin: _a, ...user } = STAFF[index];
  return { token: `session-${user.username}`, user, ...extra };
};
