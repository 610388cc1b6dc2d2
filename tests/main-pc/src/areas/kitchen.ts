import type { KitchenCancelRequest, KitchenTicket, VegMode } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { resolveChange } from '../model/changes.ts';
import { KITCHEN_STEPS, ticketsView } from '../model/kitchen.ts';
import type { LineRecord, OrderRecord } from '../model/orders.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { Api, Ctx } from '../rules.ts';

type Step = (typeof KITCHEN_STEPS)[number];
const stepIndex = (status: string) => KITCHEN_STEPS.indexOf(status as Step);

function lineById(r: Restaurant, id: string): { order: OrderRecord; line: LineRecord } {
  for (const order of r.orders.values()) {
    const line = order.lines.find((l) => l.id === id);
    if (line) return { order, line };
  }
  return notFound('This dish is not on any order.');
}

function moveLine(ctx: Ctx<unknown>, line: LineRecord, status: Step): boolean {
  if (stepIndex(line.status) < 0 || stepIndex(line.status) >= stepIndex(status)) return false;
  line.status = status;
  line.statusAt = ctx.now;
  return true;
}

/**
 * The kitchen display's tickets and the steps of each dish. Any signed-in
 * user reads the tickets and the cancel requests (a Kitchen PC shows the
 * display to everyone, as the orders themselves are open to every user);
 * moving dishes and answering requests needs `kitchen.update`.
 */
export function kitchenArea(api: Api): void {
  api.get('/api/v1/kitchen/tickets', {}, (ctx): KitchenTicket[] => {
    const minutes = Number(ctx.query.get('recentMinutes') ?? 30);
    return ticketsView(ctx.r, ctx.query.get('section') || null, Number.isFinite(minutes) && minutes >= 0 ? minutes : 30);
  });

  const vegMode = (r: Restaurant): VegMode => ({
    on: r.vegMode.on,
    sectionId: r.vegMode.sectionId,
    sectionName: r.menu.sections.find((s) => s.id === r.vegMode.sectionId)?.name ?? null,
  });
  api.get('/api/v1/kitchen/veg-mode', { permission: ['kitchen.veg_switch', 'kitchen.view'] }, (ctx): VegMode => vegMode(ctx.r));
  api.put('/api/v1/kitchen/veg-mode', { permission: 'kitchen.veg_switch' }, (ctx): VegMode => {
    const on = ctx.body.bool('on');
    if (typeof ctx.body.raw.on !== 'boolean') ctx.body.invalid('on', 'Must be true or false.');
    ctx.body.done();
    if (!ctx.r.vegMode.sectionId) fail(409, 'NO_VEG_KITCHEN', 'This restaurant has no veg kitchen.');
    if (ctx.r.vegMode.on !== on) {
      ctx.r.vegMode.on = on;
      ctx.changed('menu.changed');
    }
    return vegMode(ctx.r);
  });

  api.get('/api/v1/kitchen/changes', {}, (ctx): KitchenCancelRequest[] => {
    const answer: KitchenCancelRequest[] = [];
    for (const order of ctx.r.orders.values()) {
      for (const change of order.changes.filter((c) => c.status === 'pending')) {
        const line = order.lines.find((l) => l.id === change.lineId);
        answer.push({
          id: change.id,
          lineId: change.lineId,
          quantity: change.quantity,
          itemName: line ? `${line.itemName}${line.variantName ? ` (${line.variantName})` : ''}` : '',
          tableName: ctx.r.tables.find((t) => t.id === order.tableId)?.name ?? null,
          orderNumber: order.orderNumber,
          kitchenStatus: line && line.status !== 'new' && line.status !== 'cancelled' ? line.status : 'sent',
          reason: change.reason,
          requestedByName: ctx.r.staff.find((s) => s.id === change.requestedById)?.fullName ?? '',
          requestedAt: ctx.r.clock.iso(change.requestedAt),
        });
      }
    }
    return answer;
  });

  api.post('/api/v1/kitchen/changes/:id/resolve', { permission: 'kitchen.update' }, (ctx) => {
    const decision = ctx.body.oneOf('decision', ['accept', 'reject'] as const);
    const note = ctx.body.text('note', { max: 200 }).trim();
    ctx.body.done();
    for (const order of ctx.r.orders.values()) {
      const change = order.changes.find((c) => c.id === ctx.params.id);
      if (!change) continue;
      resolveChange(ctx, order, change, decision === 'accept', note);
      ctx.bump(order);
      if (order.tableId) ctx.changed('tables.changed', order.tableId);
      return;
    }
    notFound('This request does not exist.');
  });

  api.post('/api/v1/kitchen/lines/:id/status', { permission: 'kitchen.update' }, (ctx) => {
    const status = ctx.body.oneOf('status', KITCHEN_STEPS);
    ctx.body.done();
    const { order, line } = lineById(ctx.r, ctx.params.id);
    if (order.status !== 'open' || !moveLine(ctx, line, status)) {
      fail(409, 'KITCHEN_CHANGED', `${line.itemName} is ${line.status === 'new' ? 'not sent to the kitchen' : line.status} already.`);
    }
    ctx.bump(order);
    if (order.tableId) ctx.changed('tables.changed', order.tableId);
  });

  api.post('/api/v1/kitchen/tickets/:id/status', { permission: 'kitchen.update' }, (ctx) => {
    const status = ctx.body.oneOf('status', ['ready', 'served'] as const);
    const section = ctx.body.optText('section');
    ctx.body.done();
    const ticket = ctx.r.tickets.find((t) => t.id === ctx.params.id) ?? notFound('This ticket does not exist.');
    const order = ctx.r.orders.get(ticket.orderId)!;
    let moved = false;
    for (const id of ticket.lineIds) {
      const line = order.lines.find((l) => l.id === id);
      if (line && (section === null || line.kitchenSectionId === section) && moveLine(ctx, line, status)) moved = true;
    }
    if (moved) {
      ctx.bump(order);
      if (order.tableId) ctx.changed('tables.changed', order.tableId);
    }
  });
}
