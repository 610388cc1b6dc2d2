import { fail, notFound } from '../errors.ts';
import { findOrder, isHeld, isLive, isWaiting, type BillRequestRecord, type OrderRecord } from '../model/orders.ts';
import type { Api, Ctx } from '../rules.ts';

const TAKERS = ['orders.create', 'orders.modify'] as const;

/** The order shows its latest request, also once it is over. */
function mirror(order: OrderRecord, request: BillRequestRecord): void {
  order.billRequest = { id: request.id, status: request.status, acceptedByName: request.acceptedByName };
}

/** A waiter asks the cashier for an order's bill, and may take the request back while it waits. */
export function billRequestsArea(api: Api): void {
  api.post('/api/v1/orders/:id/bill-request', { permission: TAKERS }, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.body.done();
    if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
    if (order.orderType !== 'dine_in' || order.platformId) fail(409, 'NOT_DINE_IN', 'Only a dine-in order is billed at the table.');
    if (order.billId && ctx.r.bills.get(order.billId)?.status !== 'void') fail(409, 'ORDER_BILLED', 'This order already has a bill.');
    if (order.lines.some(isWaiting)) fail(409, 'ITEMS_NOT_SENT', 'Send all items to the kitchen first.');
    if (!order.lines.some((l) => isLive(l) && !isHeld(l))) fail(409, 'NOTHING_TO_BILL', 'The order has no items.');
    const active = ctx.r.billRequests.find((b) => b.orderId === order.id && (b.status === 'pending' || b.status === 'accepted'));
    if (active) fail(409, 'ALREADY_REQUESTED', 'The bill of this order was already asked for.');
    const request: BillRequestRecord = {
      id: ctx.r.nextId('br'),
      orderId: order.id,
      status: 'pending',
      requestedById: ctx.user.id,
      requestedAt: ctx.now,
      acceptedByName: null,
      reason: '',
    };
    ctx.r.billRequests.push(request);
    changed(ctx, order, request);
  });

  api.post('/api/v1/bill-requests/:id/cancel', { permission: TAKERS }, (ctx) => {
    const request = ctx.r.billRequests.find((b) => b.id === ctx.params.id) ?? notFound('This bill request does not exist.');
    const reason = ctx.body.optText('reason', { max: 200 })?.trim() ?? '';
    ctx.body.done();
    if (request.status !== 'pending') fail(409, 'REQUEST_DECIDED', 'The cashier has already taken this request.');
    request.status = 'cancelled';
    request.reason = reason;
    changed(ctx, findOrder(ctx.r, request.orderId), request);
  });
}

function changed(ctx: Ctx<unknown>, order: OrderRecord, request: BillRequestRecord): void {
  mirror(order, request);
  ctx.bump(order);
  ctx.changed('bill_requests.changed', request.id);
  if (order.tableId) ctx.changed('tables.changed', order.tableId);
}
