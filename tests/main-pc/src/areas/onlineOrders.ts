import type { OnlineOrder, OnlineOrdersSettings, OnlineOrdersSummary, OnlineOrderStatus } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { guestLinesFrom, tillLines } from '../model/guestOrders.ts';
import {
  connectionView,
  expireOnlineOrders,
  onlineActions,
  onlineOrderView,
  OPEN_ONLINE,
  retrySync,
  tellPlatform,
  type OnlineOrderRecord,
} from '../model/onlineOrders.ts';
import { newOrder, type OrderRecord } from '../model/orders.ts';
import { cancelTillOrder } from '../model/tillOrders.ts';
import type { Api, Ctx } from '../rules.ts';
import { dispatch } from './orders.ts';

const VIEWERS = ['online_orders.view', 'online_orders.manage'] as const;
const STEPS = ['preparing', 'ready', 'picked_up'] as const;
const LABELS: Record<string, string> = { swiggy: 'Swiggy', zomato: 'Zomato' };

/** Expired orders are found on every call, so the deadline holds whoever asks first. */
function sweep(ctx: Ctx<unknown>): void {
  if (expireOnlineOrders(ctx.r)) ctx.changed('online_orders.changed');
}

function findOnline(ctx: Ctx<{ id: string }>): OnlineOrderRecord {
  sweep(ctx);
  return ctx.r.onlineOrders.find((o) => o.id === ctx.params.id) ?? notFound('This online order does not exist.');
}

function allow(order: OnlineOrderRecord, action: string): void {
  if (!(onlineActions(order) as string[]).includes(action)) {
    fail(409, 'ONLINE_ORDER_MOVED', order.status === 'expired' ? 'The time to accept this order is up.' : `This order is ${order.status.replace('_', ' ')} now.`);
  }
}

function moved(ctx: Ctx<unknown>, order: OnlineOrderRecord, status: OnlineOrderStatus): void {
  order.status = status;
  order.statusAt = ctx.now;
  ctx.changed('online_orders.changed', order.id);
}

/** Swiggy and Zomato orders: accept with a preparation time or reject before the platform gives up, then the steps to the rider. */
export function onlineOrdersArea(api: Api): void {
  api.get('/api/v1/online-orders', { permission: [...VIEWERS] }, (ctx): OnlineOrder[] => {
    sweep(ctx);
    const filter = ctx.query.get('status') ?? 'open';
    if (filter !== 'open' && filter !== 'done') fail(422, 'VALIDATION_FAILED', 'Ask for open or done orders.', { status: 'Must be open or done.' });
    const open = filter === 'open';
    return ctx.r.onlineOrders
      .filter((o) => OPEN_ONLINE.includes(o.status) === open)
      .sort((a, b) => (open ? a.placedAt - b.placedAt : b.statusAt - a.statusAt))
      .map((o) => onlineOrderView(ctx.r, o));
  });

  api.get('/api/v1/online-orders/settings', { permission: ['settings.manage', 'online_orders.view'] }, (ctx): OnlineOrdersSettings => ({
    platforms: ctx.r.platformLinks.map((l) => connectionView(ctx.r, l)),
  }));

  // Every signed-in user: the count also rings for staff who cannot open the orders.
  api.get('/api/v1/online-orders/summary', {}, (ctx): OnlineOrdersSummary => {
    sweep(ctx);
    return {
      newOrders: ctx.r.onlineOrders.filter((o) => o.status === 'new').length,
      enabled: ctx.r.platformLinks.some((l) => l.enabled),
    };
  });

  api.post('/api/v1/online-orders/:id/accept', { permission: 'online_orders.manage' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    const prepMinutes = ctx.body.int('prepMinutes', { min: 5, max: 120 });
    ctx.body.done();
    allow(online, 'accept');
    const unmatched = online.lines.filter((l) => l.menuItemId === null);
    if (unmatched.length > 0) fail(409, 'UNMAPPED_ITEMS', `Match ${unmatched.map((l) => l.name).join(', ')} to your menu first.`);
    const platform = ctx.r.platforms.find((p) => p.legacySource === online.platform);
    const lines = tillLines(ctx.r, online.lines);
    const order: OrderRecord = newOrder(ctx.r, {
      orderType: 'delivery',
      createdById: ctx.user.id,
      source: online.platform === 'swiggy' || online.platform === 'zomato' ? online.platform : 'direct',
      platformId: platform?.id ?? null,
      platformName: platform?.name ?? LABELS[online.platform] ?? online.platform,
      platformOrderNo: online.displayNo,
      customerName: online.customerName,
      deliveryAddress: online.deliveryAddress || null,
      notes: online.instructions || null,
    });
    order.lines.push(...lines);
    dispatch(ctx, order, lines);
    online.orderId = order.id;
    online.prepMinutes = prepMinutes;
    moved(ctx, online, 'accepted');
    tellPlatform(ctx.r, online, 'accept');
    ctx.changed('order.changed', order.id);
    return onlineOrderView(ctx.r, online);
  });

  api.post('/api/v1/online-orders/:id/reject', { permission: 'online_orders.manage' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    if (reason.length > 0 && reason.length < 3) ctx.body.invalid('reason', 'At least 3 letters.');
    ctx.body.done();
    allow(online, 'reject');
    online.rejectReason = reason;
    moved(ctx, online, 'rejected');
    tellPlatform(ctx.r, online, 'reject');
    return onlineOrderView(ctx.r, online);
  });

  api.post('/api/v1/online-orders/:id/status', { permission: 'online_orders.manage' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    const action = ctx.body.oneOf('action', STEPS);
    ctx.body.done();
    allow(online, action);
    moved(ctx, online, action);
    tellPlatform(ctx.r, online, action);
    const till = online.orderId ? ctx.r.orders.get(online.orderId) : undefined;
    if (till && action === 'picked_up') {
      till.deliveryStatus = 'picked_up';
      ctx.bump(till);
    }
    return onlineOrderView(ctx.r, online);
  });

  api.post('/api/v1/online-orders/:id/cancel', { permission: 'online_orders.manage' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    ctx.body.done();
    allow(online, 'cancel');
    ctx.require('orders.cancel', { approval: true });
    online.cancelledBy = ctx.user.fullName;
    online.cancelReason = reason;
    moved(ctx, online, 'cancelled');
    tellPlatform(ctx.r, online, 'cancel');
    const till = online.orderId ? ctx.r.orders.get(online.orderId) : undefined;
    if (till && cancelTillOrder(ctx.r, till, ctx.user.id, reason)) ctx.bump(till);
    return onlineOrderView(ctx.r, online);
  });

  api.post('/api/v1/online-orders/:id/retry', { permission: 'online_orders.manage' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    ctx.body.done();
    retrySync(ctx.r, online);
    ctx.changed('online_orders.changed', online.id);
    return onlineOrderView(ctx.r, online);
  });

  /**
   * A platform sends an order: {platform, items: [{menuItemId | name, quantity, priceMinor?, variantId?,
   * options?: [{name, priceMinor}], notes?}], acceptInSeconds? (180; 0: no deadline), displayNo?, isTest?,
   * customerName?, deliveryAddress?, instructions?, paymentMode? ("cod"), taxMinor?, packagingMinor?,
   * deliveryFeeMinor?, discountMinor?}. An item given by name only is not matched to the menu.
   */
  api.post('/dev/online-orders', { access: 'open' }, (ctx): OnlineOrder => {
    const raw = ctx.body.raw;
    const platform = ctx.body.oneOf('platform', ['swiggy', 'zomato'] as const);
    const acceptIn = ctx.body.optInt('acceptInSeconds', { min: 0 }) ?? 180;
    ctx.body.done();
    const lines = guestLinesFrom(ctx.r, raw.items);
    const n = ctx.r.next(`online-${platform}`, 101);
    const number = (name: string, fallback: number) => (typeof raw[name] === 'number' ? (raw[name] as number) : fallback);
    const text = (name: string, fallback: string) => (typeof raw[name] === 'string' ? (raw[name] as string) : fallback);
    const order: OnlineOrderRecord = {
      id: ctx.r.nextId('onl'),
      platform,
      status: 'new',
      displayNo: text('displayNo', String(n)),
      platformOrderId: `${platform === 'swiggy' ? 'SW' : 'ZO'}-${48_210_000 + n}`,
      isTest: raw.isTest === true,
      placedAt: ctx.now,
      acceptBy: acceptIn === 0 ? null : ctx.now + acceptIn * 1000,
      orderId: null,
      prepMinutes: null,
      lines,
      instructions: text('instructions', ''),
      customerName: typeof raw.customerName === 'string' ? raw.customerName : null,
      deliveryAddress: text('deliveryAddress', ''),
      riderName: text('riderName', ''),
      charges: {
        taxMinor: number('taxMinor', 0),
        discountMinor: number('discountMinor', 0),
        packagingMinor: number('packagingMinor', 0),
        deliveryFeeMinor: number('deliveryFeeMinor', 0),
        paymentMode: text('paymentMode', 'cod'),
        commissionMinor: null,
        chargesMinor: null,
        netPayoutMinor: null,
      },
      settlementRef: '',
      rejectReason: '',
      cancelledBy: '',
      cancelReason: '',
      sync: [],
      statusAt: ctx.now,
    };
    ctx.r.onlineOrders.push(order);
    ctx.changed('online_orders.changed', order.id);
    return onlineOrderView(ctx.r, order);
  });

  /** The platform's side of an order: {status?: "delivered"|"cancelled", cancelledBy?, cancelReason?, riderName?, commissionMinor?, chargesMinor?, netPayoutMinor?, settlementRef?}. */
  api.post('/dev/online-orders/:id', { access: 'open' }, (ctx): OnlineOrder => {
    const online = findOnline(ctx);
    const raw = ctx.body.raw;
    const status = ctx.body.has('status') ? ctx.body.oneOf('status', ['delivered', 'cancelled'] as const) : null;
    ctx.body.done();
    for (const name of ['commissionMinor', 'chargesMinor', 'netPayoutMinor'] as const) {
      if (typeof raw[name] === 'number') online.charges[name] = raw[name] as number;
    }
    if (typeof raw.settlementRef === 'string') online.settlementRef = raw.settlementRef;
    if (typeof raw.riderName === 'string') online.riderName = raw.riderName;
    if (status === 'cancelled') {
      online.cancelledBy = typeof raw.cancelledBy === 'string' ? raw.cancelledBy : '';
      online.cancelReason = typeof raw.cancelReason === 'string' ? raw.cancelReason : '';
      const till = online.orderId ? ctx.r.orders.get(online.orderId) : undefined;
      if (till && cancelTillOrder(ctx.r, till, till.createdById, online.cancelReason || 'Cancelled on the platform')) ctx.bump(till);
    }
    if (status) moved(ctx, online, status);
    ctx.changed('online_orders.changed', online.id);
    return onlineOrderView(ctx.r, online);
  });

  /** A platform's link: {status?, enabled?, mode?, lastError?, refuses? (an error text, or null to take messages again)}. */
  api.post('/dev/platform-links/:platform', { access: 'open' }, (ctx) => {
    const link = ctx.r.platformLinks.find((l) => l.platform === ctx.params.platform) ?? notFound('No such platform.');
    const raw = ctx.body.raw;
    if (typeof raw.status === 'string') link.status = raw.status;
    if (typeof raw.enabled === 'boolean') link.enabled = raw.enabled;
    if (raw.mode === 'live' || raw.mode === 'sandbox') link.mode = raw.mode;
    if (raw.lastError !== undefined) link.lastError = typeof raw.lastError === 'string' ? raw.lastError : null;
    if (raw.refuses !== undefined) link.refuses = typeof raw.refuses === 'string' ? raw.refuses : null;
    ctx.changed('online_orders.changed');
    return connectionView(ctx.r, link);
  });
}
