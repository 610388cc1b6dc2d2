/** Orders and their lines as the main PC sends and takes them. Types only. */

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';
export type OrderStatus = 'open' | 'completed' | 'cancelled' | (string & {});
export type LineStatus = 'new' | 'sent' | 'preparing' | 'ready' | 'served' | 'cancelled';
export type OrderSource = 'direct' | 'swiggy' | 'zomato' | 'uber_eats' | 'express' | (string & {});

export interface LineModifier {
  id: string;
  name: string;
  priceMinor: number;
}

export interface OrderLine {
  id: string;
  groupId: string | null;
  menuItemId: string;
  variantId: string | null;
  itemName: string;
  variantName: string | null;
  modifiers: LineModifier[];
  notes: string;
  quantity: number;
  unitPriceMinor: number;
  modifiersPriceMinor: number;
  lineTotalMinor: number;
  status: LineStatus;
  held: boolean;
  /** Units with a cancel request the kitchen has not answered; 0 or absent: none. */
  pendingCancel?: number;
  priceByHand: boolean;
  foodType: string;
  cancelReason: string;
}

export interface OrderBillSummary {
  id: string;
  invoiceNumber: string;
  totalMinor: number;
  paidMinor: number;
  status: string;
}

export interface BillRequestSummary {
  id: string;
  status: 'pending' | 'accepted' | (string & {});
  acceptedByName: string | null;
}

export interface ChangeRequest {
  id: string;
  itemId: string;
  quantity: number;
  reason: string;
  status: 'pending' | (string & {});
}

export interface Order {
  id: string;
  version: number;
  orderNumber: number;
  orderType: OrderType;
  status: OrderStatus;
  source: OrderSource;
  platformId: string | null;
  platformName: string | null;
  platformOrderNo: string | null;
  tableId: string | null;
  tableName: string | null;
  mergeLabel: string | null;
  guests: number | null;
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  deliveryAddress: string | null;
  /** The kitchen note of the order. */
  notes: string | null;
  priceTypeId: string | null;
  priceTypeName: string | null;
  priceChannel: string | null;
  subtotalMinor: number;
  itemCount: number;
  createdAt: string;
  bill: OrderBillSummary | null;
  billRequest: BillRequestSummary | null;
  items: OrderLine[];
  hasHeldItems: boolean;
  holdToTell: boolean;
  changeRequests: ChangeRequest[];
  serviceStatus: string;
  hasUnsentItems: boolean;
  deliveryPersonId?: string | null;
  deliveryPersonName?: string | null;
  deliveryStatus?: string | null;
  deliveredAt?: string | null;
  deliveryPayment?: string | null;
  customerCredit?: boolean | null;
}

/** One line to add; from a plain tap only `menuItemId` and `quantity` 1. */
export interface LineRequest {
  menuItemId: string;
  quantity: number;
  variantId?: string | null;
  modifierIds?: string[];
  notes?: string;
  /** The rate typed for an item without a price for this order. */
  openPriceMinor?: number;
  /** An own rate that replaces the menu's. */
  customPriceMinor?: number;
}

export interface AddItemsBody {
  requestId: string;
  expectedVersion: number;
  items: LineRequest[];
}

export interface SendLineBody {
  requestId: string;
  expectedVersion: number;
  /** Left out: the whole line. */
  quantity?: number;
}

export interface HoldLineBody {
  expectedVersion: number;
  quantity?: number;
}

export interface CancelLineBody {
  expectedVersion: number;
  reason: string;
  approvalToken?: string;
}

/** Writes answered with `{ order }` rather than the order itself. */
export interface OrderAnswer {
  order: Order;
}

export interface VersionBody {
  expectedVersion: number;
}

export interface LineStages {
  waiting: number;
  held: number;
  sent: number;
  preparing: number;
  ready: number;
  served: number;
}

export interface LineHistoryRequest {
  id: string;
  status: 'pending' | (string & {});
  quantity: number;
  reason: string;
}

/** GET /orders/{id}/items/{itemId}/history: where the units of one dish stand. */
export interface LineHistory {
  current: number;
  stages: LineStages;
  cancelled: number;
  requests: LineHistoryRequest[];
}

export type PlanAction = 'remove' | 'cancel_kitchen' | 'ask_kitchen' | 'write_off';

export interface PlanStep {
  action: PlanAction | (string & {});
  quantity: number;
  stage: string;
  ticketNumber?: number | null;
}

export interface ChangePlan {
  wanted: number;
  steps: PlanStep[];
}

export type ExtraMode = 'waiting' | 'hold' | 'send';

/** What a line change asks for; a preview and a commit carry the same. */
export interface ChangeBody {
  quantity: number;
  extra?: ExtraMode;
  note?: string;
  seen: LineStages;
}

export interface ChangePreviewBody extends ChangeBody {
  preview: true;
  expectedVersion: number;
}

export interface ChangeCommitBody extends ChangeBody {
  requestId: string;
  expectedVersion: number;
}

/** The order panel's "−" and remove on unsent lines. */
export interface QuantityChangeBody {
  requestId: string;
  expectedVersion: number;
  quantity: number;
}

export interface ChangePreviewAnswer {
  plan: ChangePlan;
}

export interface LinePriceBody {
  expectedVersion: number;
  /** Null puts the menu's rate back. */
  priceMinor: number | null;
}

export interface PriceTypeBody {
  expectedVersion: number;
  priceTypeId: string | null;
}

export interface CancelOrderBody {
  expectedVersion: number;
  reason: string;
  approvalToken?: string;
}

export interface MoveOrderBody {
  expectedVersion: number;
  tableId: string;
}

export interface BillMergedTablesBody {
  requestId: string;
}

export interface MergeGroup {
  members: { tableName: string }[];
  combined: { invoiceNumber: string; totalMinor: number } | null;
  subtotalMinor: number;
}

/** POST /api/v1/orders; answers the new `Order`. */
export interface CreateOrderBody {
  requestId: string;
  orderType: OrderType;
  tableId?: string | null;
  guests?: number | null;
  source?: 'direct';
  customerId?: string | null;
  customerName?: string | null;
  customerPhone?: string | null;
  deliveryAddress?: string | null;
  deliveryPersonId?: string | null;
  notes?: string | null;
  priceTypeId?: string | null;
  platformId?: string;
  platformOrderNo?: string;
  items?: LineRequest[];
}

/** One entry of GET /api/v1/delivery-platforms. */
export interface DeliveryPlatform {
  id: string;
  name: string;
  isActive: boolean;
  /** "swiggy", "zomato", "uber_eats", "express", or another value for the restaurant's own. */
  legacySource: string;
}
