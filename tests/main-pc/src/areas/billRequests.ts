import type { BillRequest } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { findOrder, isHeld, isLive, isWaiting, lineTotal, serviceStatus, type BillRequestRecord, type OrderRecord } from '../model/orders.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { Api, Ctx } from '../rules.ts';

const TAKERS = ['orders.create', 'orders.modify'] as const;

/** The order shows its latest request, also once it is over. */
function mirror(order: OrderRecord, request: BillRequestRecord): void {
  order.billRequest = { id: request.id, status: request.status, acceptedByName: request.acceptedByName };
}

/** Where the order stands, in the words of the bill-request list. */
function orderStatusOf(r: Restaurant, order: OrderRecord): string {
  const bill = order.billId ? r.bills.get(order.billId) : undefined;
  if (bill && bill.status !== 'void') {
    if (bill.status === 'paid') return 'paid';
    return bill.paidMinor > 0 ? 'payment_pending' : 'bill_generated';
  }
  const service = serviceStatus(order);
  if (service === 'bill_requested' || service === 'food_ready') return service;
  return order.lines.some((l) => isLive(l) && l.status !== 'new') ? 'order_sent' : 'occupied';
}

function requestView(r: Restaurant, request: BillRequestRecord): BillRequest {
  const order = findOrder(r, request.orderId);
  const live = order.lines.filter(isLive);
  const bill = order.billId ? r.bills.get(order.billId) : undefined;
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
  return {
    id: request.id,
    status: request.status === 'accepted' ? 'accepted' : 'pending',
    orderId: order.id,
    orderNumber: order.orderNumber,
    tableName: table?.name ?? null,
    requestedByName: r.staff.find((s) => s.id === request.requestedById)?.fullName ?? 'Staff',
    requestedAt: r.clock.iso(request.requestedAt),
    itemCount: live.reduce((a, l) => a + l.quantity, 0),
    amountMinor: bill && bill.status !== 'void' ? bill.totals.totalMinor : live.reduce((a, l) => a + lineTotal(l), 0),
    acceptedByName: request.acceptedByName,
    orderStatus: orderStatusOf(r, order),
  };
}

/** Waiting or being billed, on an order that is still open. */
const isActive = (r: Restaurant, b: BillRequestRecord) =>
  (b.status === 'pending' || b.status === 'accepted') && r.orders.get(b.orderId)?.status === 'open';

/** Asks for the bill of an order as `staffId`; the waiter's call and the test control share it. */
export function requestBill(ctx: Ctx<unknown>, order: OrderRecord, staffId: string): BillRequestRecord {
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
    requestedById: staffId,
    requestedAt: ctx.now,
    acceptedByName: null,
    reason: '',
  };
  ctx.r.billRequests.push(request);
  changed(ctx, order, request);
  return request;
}

/**
 * A waiter asks the cashier for an order's bill, and may take the request
 * back while it waits; a cashier sees the requests, takes one to make the
 * bill, or turns it down with a reason.
 */
export function billRequestsArea(api: Api): void {
  api.get('/api/v1/bill-requests', { permission: 'bills.settle' }, (ctx): BillRequest[] => {
    const status = ctx.query.get('status') ?? 'active';
    if (status !== 'active') fail(422, 'VALIDATION_FAILED', 'Only the active requests can be listed.', { status: 'Must be active.' });
    return ctx.r.billRequests.filter((b) => isActive(ctx.r, b)).map((b) => requestView(ctx.r, b));
  });

  const findRequest = (ctx: Ctx<{ id: string }>) =>
    ctx.r.billRequests.find((b) => b.id === ctx.params.id) ?? notFound('This bill request does not exist.');

  api.post('/api/v1/bill-requests/:id/accept', { permission: 'bills.settle' }, (ctx) => {
    const request = findRequest(ctx);
    ctx.body.done();
    const name = ctx.user.fullName;
    if (request.status === 'accepted' && request.acceptedByName !== name) {
      fail(409, 'BILL_REQUEST_TAKEN', `${request.acceptedByName ?? 'Another cashier'} is already making this bill.`);
    }
    if (!isActive(ctx.r, request)) fail(409, 'REQUEST_CLOSED', 'This bill request is no longer open.');
    if (request.status === 'accepted') return undefined;
    request.status = 'accepted';
    request.acceptedByName = name;
    changed(ctx, findOrder(ctx.r, request.orderId), request);
    return undefined;
  });

  api.post('/api/v1/bill-requests/:id/reject', { permission: 'bills.settle' }, (ctx) => {
    const request = findRequest(ctx);
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    ctx.body.done();
    if (request.status !== 'pending' || !isActive(ctx.r, request)) fail(409, 'REQUEST_DECIDED', 'This bill request was already taken or closed.');
    request.status = 'rejected';
    request.reason = reason;
    changed(ctx, findOrder(ctx.r, request.orderId), request);
    return undefined;
  });

  /** {orderId, username?}: a waiter (arjun unless named) asks for the bill, as the waiter's phone would. */
  api.post('/dev/bill-requests', { access: 'open' }, (ctx) => {
    const orderId = ctx.body.text('orderId', { required: true });
    const username = ctx.body.optText('username') ?? 'arjun';
    ctx.body.done();
    const staff = ctx.r.staffByName(username) ?? notFound('No such staff member.');
    const request = requestBill(ctx, findOrder(ctx.r, orderId), staff.id);
    return requestView(ctx.r, request);
  });

  api.post('/api/v1/orders/:id/bill-request', { permission: TAKERS }, (ctx) => {
    const order = findOrder(ctx.r, ctx.params.id);
    ctx.body.done();
    requestBill(ctx, order, ctx.user.id);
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
