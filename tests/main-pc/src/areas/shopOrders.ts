import type { Order, ShopOrder, ShopRefund } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { findDeliveryPerson } from '../model/customers.ts';
import { guestLinesFrom, tillLines } from '../model/guestOrders.ts';
import { findOrder, isLive, lineTotal, newOrder, orderView } from '../model/orders.ts';
import { dueOf } from '../model/bills.ts';
import { feeOf } from '../model/deliveryCharge.ts';
import { paidOnline, refundView, shopOrderView, shopTotals, type ShopOrderRecord, type ShopRefundRecord } from '../model/shopOrders.ts';
import { RECENT_MS } from '../model/qrOrders.ts';
import type { Api, Ctx } from '../rules.ts';
import { dispatch } from './orders.ts';

const VIEWERS = ['online_orders.view', 'online_orders.manage', 'qr_orders.view', 'qr_orders.manage'] as const;

function findShopOrder(ctx: Ctx<{ id: string }>): ShopOrderRecord {
  return ctx.r.shopOrders.find((o) => o.id === ctx.params.id) ?? notFound('This app order does not exist.');
}

function decide(o: ShopOrderRecord): void {
  if (o.status !== 'received') fail(409, 'SHOP_ORDER_DECIDED', `Order #${o.number} was already ${o.status}.`);
}

const sentence = (reason: string, fallback: string) => (reason === '' ? fallback : reason);

/**
 * The restaurant's Food Delivery App and QR web page: orders wait as
 * "received" until a cashier accepts them (then they go to the kitchen as
 * till orders) or rejects them; money paid online for an order that is not
 * made stays owed as a refund until staff have returned it.
 */
export function shopOrdersArea(api: Api): void {
  api.get('/api/v1/shop/orders', { permission: [...VIEWERS] }, (ctx): ShopOrder[] => {
    const scope = ctx.query.get('scope') ?? 'active';
    if (scope !== 'active' && scope !== 'recent') fail(422, 'VALIDATION_FAILED', 'Ask for the active or the recent orders.', { scope: 'Must be active or recent.' });
    const since = ctx.now - RECENT_MS;
    const open = (o: ShopOrderRecord) => o.status === 'received' || (o.status === 'accepted' && ctx.r.orders.get(o.orderId ?? '')?.status === 'open');
    return ctx.r.shopOrders.filter((o) => (scope === 'active' ? open(o) : open(o) || o.createdAt >= since)).map((o) => shopOrderView(ctx.r, o));
  });

  api.get('/api/v1/shop/refunds', { permission: ['online_orders.view', 'online_orders.manage'] }, (ctx): ShopRefund[] =>
    ctx.r.shopRefunds.filter((f) => f.status === 'due').map((f) => refundView(ctx.r, f)),
  );

  api.post('/api/v1/shop/orders/:id/accept', { permission: 'online_orders.manage' }, (ctx): ShopOrder => {
    const shop = findShopOrder(ctx);
    const personId = ctx.body.optText('deliveryPersonId');
    ctx.body.done();
    decide(shop);
    const person = personId ? ctx.r.deliveryPersons.find((p) => p.id === personId && p.isActive) : null;
    if (person === undefined) fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { deliveryPersonId: 'Choose one of the delivery persons.' });
    if (person && shop.orderType !== 'delivery') fail(422, 'VALIDATION_FAILED', 'Check the marked fields and try again.', { deliveryPersonId: 'Only a delivery order has a delivery person.' });
    const lines = tillLines(ctx.r, shop.lines);
    const label = shop.channel === 'web' ? 'QR' : 'App';
    const order = newOrder(ctx.r, {
      orderType: shop.orderType === 'delivery' ? 'delivery' : 'takeaway',
      createdById: ctx.user.id,
      customerName: shop.customerName || null,
      customerPhone: shop.customerPhone || null,
      deliveryAddress: shop.orderType === 'delivery' ? shop.address || null : null,
      notes: `${label} #${shop.number}${shop.notes ? ` · ${shop.notes}` : ''}`.slice(0, 200),
      deliveryPersonId: person?.id ?? null,
      deliveryPersonName: person?.name ?? null,
    });
    order.lines.push(...lines);
    dispatch(ctx, order, lines);
    if (shop.orderType === 'delivery') {
      ctx.r.deliveryFees.set(order.id, {
        orderId: order.id,
        method: shop.distanceM !== null ? 'slabs' : 'flat',
        distanceM: shop.distanceM,
        ruleFeeMinor: shop.distanceM !== null ? shop.deliveryFeeMinor : null,
        feeMinor: shop.deliveryFeeMinor,
        discountMinor: 0,
        changes: [],
      });
    }
    shop.status = 'accepted';
    shop.orderId = order.id;
    ctx.changed('order.changed', order.id);
    ctx.changed('shop.changed', shop.id);
    if (shop.channel === 'web') ctx.changed('qr_orders.changed', shop.id);
    return shopOrderView(ctx.r, shop);
  });

  api.post('/api/v1/shop/orders/:id/reject', { permission: 'online_orders.manage' }, (ctx): ShopOrder => {
    const shop = findShopOrder(ctx);
    const reason = ctx.body.text('reason', { max: 200 }).trim();
    ctx.body.done();
    decide(shop);
    shop.status = 'rejected';
    shop.rejectReason = reason;
    if (paidOnline(shop)) {
      ctx.r.shopRefunds.push({
        id: ctx.r.nextId('refund'),
        shopOrderId: shop.id,
        status: 'due',
        refundDueMinor: shop.advance!.amountMinor,
        refundReason: `The order was rejected: ${sentence(reason, 'no reason given')}.`,
        note: '',
        doneById: null,
      } satisfies ShopRefundRecord);
    }
    ctx.changed('shop.changed', shop.id);
    if (shop.channel === 'web') ctx.changed('qr_orders.changed', shop.id);
    return shopOrderView(ctx.r, shop);
  });

  api.post('/api/v1/shop/refunds/:id/done', { permission: 'online_orders.manage' }, (ctx) => {
    const refund = ctx.r.shopRefunds.find((f) => f.id === ctx.params.id) ?? notFound('This refund does not exist.');
    const note = ctx.body.text('note', { max: 200 }).trim();
    ctx.body.done();
    if (refund.status === 'done') fail(409, 'REFUND_DONE', 'This refund was already marked as returned.');
    refund.status = 'done';
    refund.note = note;
    refund.doneById = ctx.user.id;
    ctx.changed('shop.changed', refund.id);
    return undefined;
  });

  /**
   * A customer orders in the Food Delivery App (or, with channel "web", on the QR web page):
   * {orderType: "delivery"|"pickup", items: [{menuItemId, quantity, variantId?, options?, notes?, priceMinor?}],
   * channel?, customerName?, customerPhone?, address?, notes?, deliveryFeeMinor?, distanceM?, directionsUrl?,
   * paidOnline?: {amountMinor?, providerLabel?} (the whole total when no amount), attention?, minutesAgo?}.
   */
  api.post('/dev/shop-orders', { access: 'open' }, (ctx): ShopOrder => {
    const raw = ctx.body.raw;
    const orderType = ctx.body.oneOf('orderType', ['delivery', 'pickup'] as const);
    const channel = ctx.body.oneOf('channel', ['app', 'web'] as const, 'app');
    const minutesAgo = ctx.body.optInt('minutesAgo', { min: 0 }) ?? 0;
    const distanceM = ctx.body.optInt('distanceM', { min: 0 }) ?? null;
    const fee = ctx.body.optInt('deliveryFeeMinor', { min: 0 }) ?? (orderType === 'delivery' ? 4000 : 0);
    ctx.body.done();
    const text = (name: string) => (typeof raw[name] === 'string' ? (raw[name] as string) : '');
    const shop: ShopOrderRecord = {
      id: ctx.r.nextId('app'),
      number: ctx.r.next('guest-order-number', 501),
      status: 'received',
      channel,
      orderType,
      createdAt: ctx.now - minutesAgo * 60_000,
      customerName: text('customerName'),
      customerPhone: text('customerPhone'),
      address: orderType === 'delivery' ? text('address') : '',
      distanceM: orderType === 'delivery' ? distanceM : null,
      directionsUrl: text('directionsUrl'),
      lines: guestLinesFrom(ctx.r, raw.items),
      notes: text('notes'),
      deliveryFeeMinor: orderType === 'delivery' ? fee : 0,
      advance: null,
      attention: text('attention'),
      rejectReason: '',
      orderId: null,
    };
    const paid = raw.paidOnline as { amountMinor?: unknown; providerLabel?: unknown } | undefined;
    if (paid && typeof paid === 'object') {
      shop.advance = {
        status: 'success',
        amountMinor: typeof paid.amountMinor === 'number' ? paid.amountMinor : shopTotals(shop).total,
        providerLabel: typeof paid.providerLabel === 'string' ? paid.providerLabel : 'PhonePe',
      };
    }
    ctx.r.shopOrders.push(shop);
    ctx.changed('shop.changed', shop.id);
    if (channel === 'web') ctx.changed('qr_orders.changed', shop.id);
    return shopOrderView(ctx.r, shop);
  });

  /**
   * The rider's side of a delivery: {status: "picked_up"|"delivered"}. A delivered order whose money the
   * rider collects (not on credit, not paid online) leaves that cash with the rider.
   */
  api.post('/dev/orders/:id/delivery', { access: 'open' }, (ctx): Order => {
    const order = findOrder(ctx.r, ctx.params.id);
    const status = ctx.body.oneOf('status', ['picked_up', 'delivered'] as const);
    ctx.body.done();
    if (order.orderType !== 'delivery') fail(409, 'NOT_DELIVERY', 'Only a delivery order goes out with a rider.');
    order.deliveryStatus = status;
    if (status === 'delivered') {
      order.deliveredAt = ctx.now;
      const shop = ctx.r.shopOrders.find((o) => o.orderId === order.id);
      const onCredit = order.deliveryPayment === 'credit' || (order.deliveryPayment === null && order.customerCredit);
      if (order.deliveryPersonId && !onCredit && !(shop && paidOnline(shop))) {
        const bill = order.billId ? ctx.r.bills.get(order.billId) : undefined;
        const amount = bill && bill.status !== 'void' ? dueOf(bill) : order.lines.filter(isLive).reduce((a, l) => a + lineTotal(l), 0) + feeOf(ctx.r, order.id);
        if (amount > 0) findDeliveryPerson(ctx.r, order.deliveryPersonId).cashHeld.push({ orderId: order.id, orderNumber: order.orderNumber, amountMinor: amount });
      }
    }
    ctx.bump(order);
    return orderView(ctx.r, order);
  });
}
