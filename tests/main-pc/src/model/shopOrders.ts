import type { ShopOrder, ShopRefund } from '../../../../web/src/api/contract/index.ts';
import { deliveryDetails, distanceText } from './deliveryDetails.ts';
import { GUEST_STATUS_LABELS, guestLineTotal, guestLineView, tillProgress, type GuestLineRecord } from './guestOrders.ts';
import { guestTax } from './qrOrders.ts';
import type { Restaurant } from './restaurant.ts';

/** An order of the restaurant's own Food Delivery App, or of the QR web page (channel "web"). */
export interface ShopOrderRecord {
  id: string;
  number: number;
  /** "received" until a cashier decides; "accepted" (then the till order tells how far it got), "rejected", "cancelled". */
  status: string;
  channel: 'app' | 'web';
  orderType: 'delivery' | 'pickup';
  createdAt: number;
  customerName: string;
  customerPhone: string;
  address: string;
  /** Road distance of a delivery, in metres; null for a pickup. */
  distanceM: number | null;
  directionsUrl: string;
  lines: GuestLineRecord[];
  notes: string;
  deliveryFeeMinor: number;
  /** Paid online in advance; null: pay on delivery or at pickup. */
  advance: { status: 'success' | 'failed'; amountMinor: number; providerLabel: string } | null;
  attention: string;
  rejectReason: string;
  orderId: string | null;
}

/** Money a customer paid online for an order that was then not made. */
export interface ShopRefundRecord {
  id: string;
  shopOrderId: string;
  status: 'due' | 'done';
  refundDueMinor: number;
  refundReason: string;
  note: string;
  doneById: string | null;
}

export const paidOnline = (o: ShopOrderRecord) => o.advance?.status === 'success';

export function shopTotals(o: ShopOrderRecord) {
  const subtotal = o.lines.reduce((a, l) => a + guestLineTotal(l), 0);
  const tax = guestTax(subtotal);
  return { subtotal, tax, total: subtotal + tax + o.deliveryFeeMinor };
}

export function shopStatusOf(r: Restaurant, o: ShopOrderRecord): string {
  if (o.status !== 'accepted') return o.status;
  return tillProgress(o.orderId ? r.orders.get(o.orderId) : undefined);
}

export function shopOrderView(r: Restaurant, o: ShopOrderRecord): ShopOrder {
  const { subtotal, tax, total } = shopTotals(o);
  const status = shopStatusOf(r, o);
  const till = o.orderId ? r.orders.get(o.orderId) : undefined;
  const bill = till?.billId ? r.bills.get(till.billId) : undefined;
  return {
    id: o.id,
    number: o.number,
    status,
    statusLabel: GUEST_STATUS_LABELS[status] ?? status,
    channel: o.channel,
    orderType: o.orderType,
    createdAt: r.clock.iso(o.createdAt),
    customerName: o.customerName,
    customerPhone: o.customerPhone,
    address: o.address,
    delivery:
      o.orderType !== 'delivery'
        ? null
        : o.orderId
          ? deliveryDetails(r, o.orderId)
          : {
            feeMinor: o.deliveryFeeMinor,
            byDistance: o.distanceM !== null,
            distanceText: o.distanceM !== null ? distanceText(o.distanceM) : '',
            ruleLabel: o.distanceM !== null ? 'Distance slabs' : '',
            discountMinor: 0,
            ruleFeeMinor: o.distanceM !== null ? o.deliveryFeeMinor : null,
            changes: [],
            directionsUrl: o.directionsUrl,
          },
    items: o.lines.map(guestLineView),
    notes: o.notes,
    subtotalMinor: subtotal,
    taxMinor: tax,
    deliveryFeeMinor: o.deliveryFeeMinor,
    totalMinor: total,
    advance: o.advance ? { ...o.advance } : null,
    paymentStatus: paidOnline(o) ? 'paid' : bill?.status === 'paid' ? 'collected' : 'unpaid',
    attention: o.attention,
    rejectReason: o.rejectReason,
    orderId: o.orderId,
  };
}

export function refundView(r: Restaurant, refund: ShopRefundRecord): ShopRefund {
  const order = r.shopOrders.find((o) => o.id === refund.shopOrderId)!;
  return {
    id: refund.id,
    number: order.number,
    orderType: order.orderType,
    amountMinor: order.advance?.amountMinor ?? 0,
    refundDueMinor: refund.refundDueMinor,
    providerLabel: order.advance?.providerLabel ?? '',
    refundReason: refund.refundReason,
  };
}
