import type { ShopOrderKind, ShopStatus } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import type { Permission } from '../model/permissions.ts';
import type { Restaurant } from '../model/restaurant.ts';
import type { Api } from '../rules.ts';

const SWITCH: Record<ShopOrderKind, { permission: Permission; label: string }> = {
  delivery: { permission: 'online_orders.switch_delivery', label: 'Delivery' },
  pickup: { permission: 'online_orders.switch_takeaway', label: 'Takeaway' },
};
const KINDS = Object.keys(SWITCH) as ShopOrderKind[];

export function shopStatus(r: Restaurant): ShopStatus {
  return {
    settings: { enabled: r.shop.enabled, profile: { orderTypes: [...r.shop.orderTypes] } },
    offers: { ...r.shop.offers },
    availability: { ...r.shop.availability },
    autoSchedule: { ...r.shop.autoSchedule },
    // The app's own orders; the QR web page's wait on the QR screens.
    waitingOrders: r.shopOrders.filter((o) => o.status === 'received' && o.channel === 'app').length,
    waitingDelivery: r.shopOrders.filter((o) => o.status === 'received' && o.channel === 'app' && o.orderType === 'delivery').length,
  };
}

/** The Food Delivery App shop: its status, and opening or closing delivery and pickup ordering. */
export function shopArea(api: Api): void {
  api.get(
    '/api/v1/shop/status',
    { permission: ['online_orders.view', 'online_orders.manage', 'online_orders.switch_delivery', 'online_orders.switch_takeaway'] },
    (ctx): ShopStatus => shopStatus(ctx.r),
  );

  api.put('/api/v1/shop/availability', { permission: [SWITCH.delivery.permission, SWITCH.pickup.permission] }, (ctx) => {
    const named = Object.keys(ctx.body.raw as object);
    const kind = named[0] as ShopOrderKind;
    if (named.length !== 1 || !KINDS.includes(kind)) {
      ctx.body.invalid(named.find((n) => !KINDS.includes(n as ShopOrderKind)) ?? 'delivery', 'Send one of delivery or pickup, as true or false.');
      ctx.body.done();
    }
    const on = ctx.body.bool(kind);
    if (typeof ctx.body.raw[kind] !== 'boolean') ctx.body.invalid(kind, 'Must be true or false.');
    ctx.body.done();
    ctx.require(SWITCH[kind].permission);
    if (!ctx.r.shop.enabled) fail(409, 'SHOP_DISABLED', 'The Food Delivery App is switched off for this restaurant.');
    if (!ctx.r.shop.offers[kind]) fail(409, 'NOT_OFFERED', `${SWITCH[kind].label} is not offered (Settings → Food Delivery App).`);
    if (ctx.r.shop.availability[kind] !== on) {
      ctx.r.shop.availability[kind] = on;
      ctx.changed('shop.changed');
    }
    return undefined;
  });
}
