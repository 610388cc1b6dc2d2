/**
 * Development control under /dev (header X-Dev-Control with the control
 * token): reset and seed the restaurant, set the clock, inject faults, send
 * raw event messages, and look at what the main PC holds.
 */
import { Body } from './body.ts';
import type { Api } from './rules.ts';
import type { MainPc } from './server.ts';
import { notFound } from './errors.ts';
import { PERMISSIONS, type Permission } from './model/permissions.ts';
import { isSeedName, SEED_NAMES } from './seeds/index.ts';
import type { PairingKind } from './store.ts';

function readTime(body: Body, name: string): number | undefined {
  const text = body.optText(name);
  if (text === null) return undefined;
  const ms = Date.parse(text);
  if (Number.isNaN(ms)) body.invalid(name, 'Must be a date and time.');
  return ms;
}

export function defineDev(api: Api, pc: MainPc): void {
  const open = { access: 'open' } as const;

  api.get('/dev/state', open, () => ({
    seed: pc.restaurant.seedName,
    clock: pc.restaurant.clock.view(),
    sockets: pc.events.counts(),
    socketHistory: pc.events.history,
    devices: [...pc.store.devices.values()].map(({ token: _t, ...d }) => d),
    sessions: pc.store.sessions.size,
    clientErrors: pc.store.clientErrors,
    faults: pc.faults.view(),
  }));

  /** {seed: "empty"|"demo"|"large", now?: ISO time, frozen?: boolean} */
  api.post('/dev/reset', open, (ctx) => {
    const seed = ctx.body.text('seed') || 'demo';
    if (!isSeedName(seed)) ctx.body.invalid('seed', `One of ${SEED_NAMES.join(', ')}.`);
    const now = readTime(ctx.body, 'now');
    const frozen = ctx.body.bool('frozen');
    ctx.body.done();
    const r = pc.reset(seed as never, now, frozen);
    return { seed: r.seedName, clock: r.clock.view() };
  });

  /** {at?: ISO time, advanceMs?: n, frozen?: boolean, real?: true} */
  api.post('/dev/clock', open, (ctx) => {
    const clock = pc.restaurant.clock;
    const at = readTime(ctx.body, 'at');
    const advanceMs = ctx.body.optInt('advanceMs');
    const frozen = ctx.body.bool('frozen');
    const real = ctx.body.bool('real');
    ctx.body.done();
    if (real) clock.real();
    else if (at !== undefined) clock.set(at, frozen);
    if (advanceMs !== undefined) clock.advance(advanceMs);
    return clock.view();
  });

  api.post('/dev/faults', open, (ctx) => pc.faults.add(ctx.body));
  api.delete('/dev/faults', open, () => {
    pc.faults.clear();
    return { faults: [] };
  });
  api.delete('/dev/faults/:id', open, (ctx) => {
    if (!pc.faults.remove(Number(ctx.params.id))) notFound('No such fault.');
    return { faults: pc.faults.view() };
  });

  /** The change notices sent since the last reset, oldest first; `?since=<seq>` for the newer ones. */
  api.get('/dev/notices', open, (ctx) => {
    const since = Number(ctx.query.get('since') ?? 0);
    return pc.restaurant.events.filter((e) => e.seq > since);
  });

  api.get('/dev/routes', open, () => pc.routes());

  /** {grant?: [permission], revoke?: [permission]}: one staff member's rights for a test; a reset brings back the seed's. */
  api.post('/dev/staff/:username/permissions', open, (ctx) => {
    const staff = pc.restaurant.staffByName(ctx.params.username) ?? notFound('No such staff member.');
    const known = (name: string, list: string) => {
      if (!PERMISSIONS.includes(name as Permission)) ctx.body.invalid(list, `Unknown permission ${name}.`);
      return name as Permission;
    };
    const grant = ctx.body.texts('grant').map((p) => known(p, 'grant'));
    const revoke = ctx.body.texts('revoke').map((p) => known(p, 'revoke'));
    ctx.body.done();
    staff.permissions = [...new Set([...staff.permissions, ...grant])].filter((p) => !revoke.includes(p));
    return { username: staff.username, permissions: staff.permissions };
  });

  api.post('/dev/pairing-codes', open, (ctx) => {
    const wanted = ctx.body.text('kind');
    const kind = (['cashier', 'kitchen', 'phone'].includes(wanted) ? wanted : 'cashier') as PairingKind;
    return { code: pc.store.addCode(kind), kind };
  });
  api.post('/dev/events', open, (ctx) => ({ sent: pc.events.broadcast(ctx.body.raw) }));
  api.post('/dev/events/drop', open, () => ({ dropped: pc.events.dropAll() }));
  api.post('/dev/events/mode', open, (ctx) => {
    pc.events.sendReady = ctx.body.raw.ready !== false;
    return { ready: pc.events.sendReady };
  });
  api.post('/dev/sessions/expire', open, () => {
    pc.store.sessions.clear();
    return { sessions: 0 };
  });
  api.post('/dev/devices/forget', open, () => {
    pc.store.removeDevices();
    return { devices: 0 };
  });
}
