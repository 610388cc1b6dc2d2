import type { IsoDateTime, Minor } from './common';

/** Orders of the delivery platforms (Swiggy, Zomato) that the main PC takes in and answers. */
export type OnlinePlatform = 'swiggy' | 'zomato';

export type OnlineOrderStatus =
  | 'new'
  | 'accepted'
  | 'preparing'
  | 'ready'
  | 'picked_up'
  | 'delivered'
  | 'rejected'
  | 'cancelled'
  | 'expired';

export type OnlineOrderAction = 'accept' | 'reject' | 'preparing' | 'ready' | 'picked_up' | 'cancel';

export interface OnlineOrderLine {
  platformItemId: string;
  quantity: number;
  name: string;
  variantName: string | null;
  addons: { name: string; priceMinor: Minor }[];
  notes: string | null;
  unitPriceMinor: Minor;
}

export interface OnlineOrderCharges {
  subtotalMinor: Minor;
  taxMinor: Minor;
  discountMinor: Minor;
  packagingMinor: Minor;
  deliveryFeeMinor: Minor;
  totalMinor: Minor;
  /** "cod" for cash on delivery, else the mode's own word ("prepaid", "upi", …). */
  paymentMode: string;
  commissionMinor: Minor | null;
  chargesMinor: Minor | null;
  netPayoutMinor: Minor | null;
}

/** A message the main PC still has to get through to the platform. */
export interface OnlineOrderSync {
  kind: string;
  /** "blocked", "failed", or waiting ("pending"). */
  status: string;
  lastError: string | null;
}

/** One entry of GET /api/v1/online-orders?status=open|done. */
export interface OnlineOrder {
  id: string;
  /** "swiggy" or "zomato"; another word is shown as it comes. */
  platform: string;
  status: OnlineOrderStatus;
  displayNo: string;
  platformOrderId: string;
  isTest: boolean;
  placedAt: IsoDateTime;
  /** Until when it can be accepted; may be empty. */
  acceptBy: IsoDateTime | null;
  orderId: string | null;
  orderNumber: number | null;
  lines: OnlineOrderLine[];
  instructions: string;
  customerName?: string;
  deliveryAddress: string;
  riderName: string;
  charges: OnlineOrderCharges;
  settlementRef: string;
  rejectReason: string;
  cancelledBy: string;
  cancelReason: string;
  /** Ordered items not matched to the menu yet. */
  unmapped: string[];
  sync: OnlineOrderSync[];
  /** What the main PC allows now. */
  actions: OnlineOrderAction[];
}

export interface PlatformConnection {
  platform: string;
  enabled: boolean;
  /** "sandbox": the platform's test system. */
  mode: string;
  /** "connected", "awaiting_approval", "disconnected", "error"; anything else: not set up. */
  status: string;
  pendingActions: number;
  lastError: string | null;
}

/** GET /api/v1/online-orders/settings, as the till reads it. */
export interface OnlineOrdersSettings {
  platforms: PlatformConnection[];
}

/** GET /api/v1/online-orders/summary. */
export interface OnlineOrdersSummary {
  /** Orders waiting for an answer; missing counts as 0. */
  newOrders?: number;
  /** Online ordering is switched on. */
  enabled: boolean;
}

/** POST /api/v1/online-orders/{id}/accept. */
export interface AcceptOnlineOrderBody {
  prepMinutes: number;
}

/** POST /api/v1/online-orders/{id}/status. */
export interface OnlineOrderStepBody {
  action: 'preparing' | 'ready' | 'picked_up';
}

/** POST /api/v1/online-orders/{id}/cancel. */
export interface CancelOnlineOrderBody {
  reason: string;
  approvalToken?: string;
}
