import type {
  OnlineOrder,
  OnlineOrderAction,
  OnlineOrderCharges,
  OnlineOrderStatus,
  OnlineOrderSync,
  PlatformConnection,
} from '../../../../web/src/api/contract/index.ts';
import { guestLineTotal, type GuestLineRecord } from './guestOrders.ts';
import type { Restaurant } from './restaurant.ts';

/** A platform's link with the main PC, and what a test makes it do. */
export interface PlatformLinkRecord {
  platform: string;
  enabled: boolean;
  mode: 'live' | 'sandbox';
  status: string;
  lastError: string | null;
  /** While set, the platform refuses every message with this error. */
  refuses: string | null;
}

export interface SyncRecord {
  kind: string;
  status: 'pending' | 'failed' | 'blocked';
  lastError: string | null;
}

/** An order a delivery platform sent; the till answers it before `acceptBy`. */
export interface OnlineOrderRecord {
  id: string;
  platform: string;
  status: OnlineOrderStatus;
  displayNo: string;
  platformOrderId: string;
  isTest: boolean;
  placedAt: number;
  acceptBy: number | null;
  orderId: string | null;
  prepMinutes: number | null;
  lines: GuestLineRecord[];
  instructions: string;
  customerName: string | null;
  deliveryAddress: string;
  riderName: string;
  charges: Omit<OnlineOrderCharges, 'subtotalMinor' | 'totalMinor'>;
  settlementRef: string;
  rejectReason: string;
  cancelledBy: string;
  cancelReason: string;
  sync: SyncRecord[];
  statusAt: number;
}

export const OPEN_ONLINE: readonly OnlineOrderStatus[] = ['new', 'accepted', 'preparing', 'ready'];

const NEXT_STEPS: Partial<Record<OnlineOrderStatus, OnlineOrderAction[]>> = {
  new: ['accept', 'reject'],
  accepted: ['preparing', 'ready', 'cancel'],
  preparing: ['ready', 'cancel'],
  ready: ['picked_up', 'cancel'],
};

export function onlineActions(order: OnlineOrderRecord): OnlineOrderAction[] {
  return NEXT_STEPS[order.status] ?? [];
}

/** Orders whose time to answer ran out become expired; true when any did. */
export function expireOnlineOrders(r: Restaurant): boolean {
  const now = r.clock.now();
  let any = false;
  for (const order of r.onlineOrders) {
    if (order.status === 'new' && order.acceptBy !== null && order.acceptBy <= now) {
      order.status = 'expired';
      order.statusAt = order.acceptBy;
      any = true;
    }
  }
  return any;
}

/** Hands a message to the platform: it goes at once unless the link is down or the platform refuses. */
export function tellPlatform(r: Restaurant, order: OnlineOrderRecord, kind: string): void {
  const link = r.platformLinks.find((l) => l.platform === order.platform);
  if (link?.refuses) order.sync.push({ kind, status: 'failed', lastError: link.refuses });
  else if (!link || link.status !== 'connected') order.sync.push({ kind, status: 'pending', lastError: link?.lastError ?? null });
}

/** Tries every waiting and refused message again. */
export function retrySync(r: Restaurant, order: OnlineOrderRecord): void {
  const kinds = order.sync.map((s) => s.kind);
  order.sync = [];
  for (const kind of kinds) tellPlatform(r, order, kind);
}

export function onlineOrderView(r: Restaurant, o: OnlineOrderRecord): OnlineOrder {
  const subtotal = o.lines.reduce((a, l) => a + guestLineTotal(l), 0);
  const c = o.charges;
  const till = o.orderId ? r.orders.get(o.orderId) : undefined;
  return {
    id: o.id,
    platform: o.platform,
    status: o.status,
    displayNo: o.displayNo,
    platformOrderId: o.platformOrderId,
    isTest: o.isTest,
    placedAt: r.clock.iso(o.placedAt),
    acceptBy: o.acceptBy === null ? null : r.clock.iso(o.acceptBy),
    orderId: o.orderId,
    orderNumber: till?.orderNumber ?? null,
    lines: o.lines.map((l, i) => ({
      platformItemId: `${o.platform}-item-${i + 1}`,
      quantity: l.quantity,
      name: l.name,
      variantName: l.variantName,
      addons: l.options.map((a) => ({ ...a })),
      notes: l.notes,
      unitPriceMinor: l.unitPriceMinor,
    })),
    instructions: o.instructions,
    ...(o.customerName === null ? {} : { customerName: o.customerName }),
    deliveryAddress: o.deliveryAddress,
    riderName: o.riderName,
    charges: {
      ...c,
      subtotalMinor: subtotal,
      totalMinor: subtotal + c.taxMinor - c.discountMinor + c.packagingMinor + c.deliveryFeeMinor,
    },
    settlementRef: o.settlementRef,
    rejectReason: o.rejectReason,
    cancelledBy: o.cancelledBy,
    cancelReason: o.cancelReason,
    unmapped: o.lines.filter((l) => l.menuItemId === null).map((l) => l.name),
    sync: o.sync.map((s): OnlineOrderSync => ({ ...s })),
    actions: onlineActions(o),
  };
}

export function connectionView(r: Restaurant, link: PlatformLinkRecord): PlatformConnection {
  const pending = r.onlineOrders.filter((o) => o.platform === link.platform).reduce((a, o) => a + o.sync.length, 0);
  return {
    platform: link.platform,
    enabled: link.enabled,
    mode: link.mode,
    status: link.status,
    pendingActions: pending,
    lastError: link.lastError,
  };
}
