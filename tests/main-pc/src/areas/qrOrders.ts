import type { QrStatus, TableQrOrder } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { guestLinesFrom, tillLines } from '../model/guestOrders.ts';
import { newOrder } from '../model/orders.ts';
import { qrOrderView, RECENT_MS, type QrOrderRecord } from '../model/qrOrders.ts';
import { openOrderOn } from '../model/tables.ts';
import type { Api, Ctx } from '../rules.ts';
import { dispatch } from './orders.ts';

const VIEWERS = ['qr_orders.view', 'qr_orders.manage'] as const;

function findQr(ctx: Ctx<{ id: string }>): QrOrderRecord {
  return ctx.r.qrOrders.find((q) => q.id === ctx.params.id) ?? notFound('This QR order does not exist.');
}

function decide(q: QrOrderRecord): void {
  if (q.status !== 'received') fail(409, 'QR_ORDER_DECIDED', `QR order #${q.number} was already ${q.status}.`);
}

/** Orders guests place from the QR code on their table: staff check them and send them to the kitchen, or turn them down. */
export function qrOrdersArea(api: Api): void {
  api.get('/api/v1/qr/status', { permission: [...VIEWERS] }, (ctx): QrStatus => ({
    waitingOrders: ctx.r.qrOrders.filter((q) => q.status === 'received').length,
    settings: { sound: ctx.r.qr.sound },
  }));

  api.get('/api/v1/qr/orders', { permission: [...VIEWERS] }, (ctx): TableQrOrder[] => {
    const scope = ctx.query.get('scope') ?? 'recent';
    if (scope !== 'recent') fail(422, 'VALIDATION_FAILED', 'Only the recent QR orders can be listed.', { scope: 'Must be recent.' });
    const since = ctx.now - RECENT_MS;
    return ctx.r.qrOrders.filter((q) => q.status === 'received' || q.createdAt >= since).map((q) => qrOrderView(ctx.r, q));
  });

  api.post('/api/v1/qr/orders/:id/accept', { permission: 'qr_orders.manage' }, (ctx): TableQrOrder => {
    const q = findQr(ctx);
    ctx.body.done();
    decide(q);
    const lines = tillLines(ctx.r, q.lines);
    // The guest's dishes join the table's running order, or start one.
    let order = openOrderOn(ctx.r, q.tableId);
    if (order?.billId && ctx.r.bills.get(order.billId)?.status !== 'void') fail(409, 'ORDER_BILLED', 'The table’s bill is already made: take it back (Add items) first.');
    if (!order) {
      order = newOrder(ctx.r, { orderType: 'dine_in', createdById: ctx.user.id, tableId: q.tableId, guests: 2, customerName: q.customerName || null, customerPhone: q.customerPhone || null });
    }
    order.lines.push(...lines);
    dispatch(ctx, order, lines);
    q.status = 'accepted';
    q.orderId = order.id;
    ctx.bump(order);
    ctx.changed('qr_orders.changed', q.id);
    ctx.changed('tables.changed', q.tableId);
    return qrOrderView(ctx.r, q);
  });

  api.post('/api/v1/qr/orders/:id/reject', { permission: 'qr_orders.manage' }, (ctx): TableQrOrder => {
    const q = findQr(ctx);
    const reason = ctx.body.text('reason', { max: 200 }).trim();
    ctx.body.done();
    decide(q);
    q.status = 'rejected';
    q.rejectReason = reason;
    ctx.changed('qr_orders.changed', q.id);
    return qrOrderView(ctx.r, q);
  });

  /**
   * A guest orders from a table's QR: {tableId, items: [{menuItemId, quantity, variantId?, options?, notes?,
   * priceMinor?}], customerName?, customerPhone?, notes?, paymentStatus?, payment?: {provider, message?}, attention?,
   * minutesAgo?}.
   */
  api.post('/dev/qr-orders', { access: 'open' }, (ctx): TableQrOrder => {
    const raw = ctx.body.raw;
    const tableId = ctx.body.text('tableId', { required: true });
    const minutesAgo = ctx.body.optInt('minutesAgo', { min: 0 }) ?? 0;
    ctx.body.done();
    if (!ctx.r.tables.some((t) => t.id === tableId)) notFound('No such table.');
    const text = (name: string) => (typeof raw[name] === 'string' ? (raw[name] as string) : '');
    const payment = raw.payment as { provider?: unknown; message?: unknown } | undefined;
    const q: QrOrderRecord = {
      id: ctx.r.nextId('qr'),
      number: ctx.r.next('guest-order-number', 501),
      status: 'received',
      createdAt: ctx.now - minutesAgo * 60_000,
      tableId,
      customerName: text('customerName'),
      customerPhone: text('customerPhone'),
      lines: guestLinesFrom(ctx.r, raw.items),
      notes: text('notes'),
      paymentStatus: text('paymentStatus') || 'unpaid',
      payment: payment && typeof payment.provider === 'string' ? { provider: payment.provider, message: typeof payment.message === 'string' ? payment.message : null } : null,
      rejectReason: '',
      attention: text('attention'),
      orderId: null,
    };
    ctx.r.qrOrders.push(q);
    ctx.changed('qr_orders.changed', q.id);
    return qrOrderView(ctx.r, q);
  });

  /** {sound?: boolean}: the QR alert rings or stays silent. */
  api.post('/dev/qr', { access: 'open' }, (ctx) => {
    if (typeof ctx.body.raw.sound === 'boolean') ctx.r.qr.sound = ctx.body.raw.sound;
    ctx.changed('qr_orders.changed');
    return { sound: ctx.r.qr.sound };
  });
}
