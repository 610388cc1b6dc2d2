/** The POS Report's sales summary, list reports and the delivery report. Types only. */
import type { Bp, Minor } from './common';

/** A business date: YYYY-MM-DD in the restaurant's local time. */
export type BusinessDate = string;

export interface DaySalesRow {
  businessDate: BusinessDate;
  bills: number;
  guests: number;
  grossMinor: Minor;
  discountMinor: Minor;
  taxableMinor: Minor;
  gstMinor: Minor;
  totalMinor: Minor;
  refundsMinor: Minor;
}

export interface ItemSalesRow {
  itemName: string;
  variantName?: string | null;
  categoryName: string;
  quantity: number;
  amountMinor: Minor;
}

/** A named group with a count and an amount (categories, hours, order types, staff, …). */
export interface NamedSalesRow {
  name: string;
  count: number;
  amountMinor: Minor;
}

export interface PaymentMethodRow {
  methodName: string;
  count: number;
  paymentsMinor: Minor;
  refundsMinor: Minor;
}

export interface CancelledItemRow {
  businessDate: BusinessDate;
  orderNumber: number | string;
  itemName: string;
  quantity: number;
  amountMinor: Minor;
  wasSent: boolean;
  reason: string;
  cancelledBy: string;
  approvedBy?: string | null;
}

/** A discount given or a bill voided. */
export interface BillExceptionRow {
  businessDate: BusinessDate;
  invoiceNumber: string;
  amountMinor: Minor;
  detail: string;
  by: string;
}

export interface GstRow {
  businessDate: BusinessDate;
  rateBp: Bp;
  invoices: number;
  taxableMinor: Minor;
  cgstMinor: Minor;
  sgstMinor: Minor;
}

/** GET /api/v1/reports/pos?from&to */
export interface PosSummary {
  days: DaySalesRow[];
  items: ItemSalesRow[];
  categories: NamedSalesRow[];
  hours: NamedSalesRow[];
  orderTypes: NamedSalesRow[];
  priceTypes?: NamedSalesRow[];
  cashiers: NamedSalesRow[];
  waiters: NamedSalesRow[];
  payments: PaymentMethodRow[];
  cancellations: CancelledItemRow[];
  discounts: BillExceptionRow[];
  voids: BillExceptionRow[];
  gst: GstRow[];
}

export type ListReportKind =
  | 'overall'
  | 'overall-summary'
  | 'takeaway'
  | 'delivery'
  | 'express'
  | 'kot'
  | 'cancelled-kots'
  | 'cancelled-items'
  | 'void-invoices'
  | 'nc-bills'
  | 'nc-items';

/** "money", "number" and "rating" are drawn as such; any other kind is text. */
export type ListColumnKind = 'money' | 'number' | 'rating' | 'text' | (string & {});

export interface ListColumn {
  key: string;
  label: string;
  kind: ListColumnKind;
}

export type ListCell = string | number | boolean | null | undefined;

/** GET /api/v1/reports/pos/list/{kind}?from&to[&waiterId] */
export interface ListReport {
  title: string;
  subtitle: string;
  columns: ListColumn[];
  rows: Record<string, ListCell>[];
  totals?: Record<string, ListCell>;
  note?: string;
}

/** An entry of GET /api/v1/reports/pos/waiters */
export interface ReportWaiter {
  id: string;
  name: string;
  roleName?: string;
}

export interface DeliveryTotals {
  orders: number;
  chargedMinor: Minor;
  discountMinor: Minor;
  handSetOrders: number;
  averageDistanceM: number | null;
  longestDistanceM: number | null;
  byDistanceOrders: number;
  flatOrders: number;
  counterOrders: number;
  ruleMinor: Minor;
  handSetDifferenceMinor: Minor;
}

export interface DeliveryDayRow {
  businessDate: BusinessDate;
  orders: number;
  chargedMinor: Minor;
  discountMinor: Minor;
}

export interface DeliveryBandRow {
  label: string;
  orders: number;
  chargedMinor: Minor;
}

/** `method`: "slabs", "per_km", "zones", or another word shown as it is. */
export interface DeliveryMethodRow {
  method: string;
  orders: number;
  chargedMinor: Minor;
}

export interface DeliveryChangeRow {
  businessDate: BusinessDate;
  orderNumber: number | string;
  fromMinor: Minor;
  toMinor: Minor;
  by: string;
  approvedBy?: string | null;
  /** "switch": set while switching the order to Delivery; anything else: on the order. */
  via: string;
  reason: string;
}

/** GET /api/v1/delivery-fee/reports?from&to */
export interface DeliveryReport {
  totals: DeliveryTotals;
  byDay: DeliveryDayRow[];
  byBand: DeliveryBandRow[];
  byMethod: DeliveryMethodRow[];
  changes: DeliveryChangeRow[];
}
