import type { KitchenTicket } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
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

/** The kitchen display's tickets and the steps of each dish. */
export function kitchenArea(api: Api): void {
  api.get('/api/v1/kitchen/tickets', { permission: ['kitchen.view', 'kitchen.update'] }, (ctx): KitchenTicket[] => {
    const minutes = Number(ctx.query.get('recentMinutes') ?? 30);
    return ticketsView(ctx.r, ctx.query.get('section') || null, Number.isFinite(minutes) && minutes >= 0 ? minutes : 30);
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
