import type { IsoDateTime, Minor } from './common';
import type { DeliveryDetails } from './deliveryFee';
import type { GuestOrderLine } from './qr';

/** The Food Delivery App shop as GET /api/v1/shop/status answers it. Types only. */

export type ShopOrderKind = 'delivery' | 'pickup';

export type ShopFlags = Record<ShopOrderKind, boolean>;

export interface ShopStatus {
  settings: {
    /** False: the restaurant has the Food Delivery App switched off. */
    enabled: boolean;
    profile: { orderTypes: string[] };
  };
  /** Which kinds the restaurant offers; absent: those in `settings.profile.orderTypes`. */
  offers?: ShopFlags;
  /** Whether customers can order each kind now; absent: both on. */
  availability?: ShopFlags;
  autoSchedule?: Partial<Record<ShopOrderKind, { enabled: boolean }>> | null;
  /** Orders waiting to be accepted; absent counts as 0. */
  waitingOrders?: number;
  waitingDelivery?: number;
}

/** Body of PUT /api/v1/shop/availability: the one kind being switched. */
export type ShopAvailabilityRequest = Partial<ShopFlags>;

/** One entry of GET /api/v1/shop/orders?scope=active|recent: an order of the Food Delivery App or the QR web page. */
export interface ShopOrder {
  id: string;
  number: number;
  /** "received" while it waits to be accepted. */
  status: string;
  statusLabel: string;
  /** "web": ordered from the QR web page; anything else: the Food Delivery App. */
  channel: string;
  /** "delivery"; anything else is a pickup (takeaway) order. */
  orderType: string;
  createdAt: IsoDateTime;
  customerName: string;
  customerPhone: string;
  address: string;
  delivery: DeliveryDetails | null;
  items: GuestOrderLine[];
  notes: string;
  subtotalMinor: Minor;
  taxMinor: Minor;
  deliveryFeeMinor: Minor;
  totalMinor: Minor;
  /** Paid in advance online; `status` "success" when paid. */
  advance: { status: string; amountMinor: Minor; providerLabel: string } | null;
  /** "collected", "paid", or unpaid. */
  paymentStatus: string;
  attention: string;
  rejectReason: string;
  /** The till order it became, once accepted. */
  orderId: string | null;
}

/** One entry of GET /api/v1/shop/refunds: money a customer paid online for an order that was not made. */
export interface ShopRefund {
  id: string;
  number: number;
  orderType: string;
  amountMinor: Minor;
  refundDueMinor: Minor;
  providerLabel: string;
  refundReason: string;
}

/** POST /api/v1/shop/orders/{id}/accept. */
export interface AcceptShopOrderBody {
  deliveryPersonId?: string;
}

/** POST /api/v1/shop/refunds/{id}/done. */
export interface RefundDoneBody {
  note: string;
}
