import type { Bp, IsoDateTime, Minor, WriteMeta } from './common';
import type { OrderType } from './orders';

export type BillStatus = 'unpaid' | 'paid' | 'void' | 'partially_refunded' | 'refunded';

export interface BillPayment {
  id: string;
  kind: 'payment' | 'refund';
  methodName: string;
  amountMinor: Minor;
  tenderedMinor: Minor | null;
  reference: string | null;
}

export interface BillLine {
  itemName: string;
  variantName: string | null;
  modifiers: string[];
  quantity: number;
  unitPriceMinor: Minor;
  lineTotalMinor: Minor;
}

export interface TaxLine {
  /** The whole GST rate; CGST and SGST are half each. */
  rateBp: Bp;
  cgstMinor: Minor;
  sgstMinor: Minor;
}

export interface ReceiptHeader {
  restaurantName: string;
  address?: string;
  phone?: string;
  gstin?: string;
  footer: string;
}

export interface Bill {
  id: string;
  orderId: string;
  orderNumber: number;
  orderType: OrderType;
  tableName: string | null;
  invoiceNumber: string;
  billNo: number | null;
  status: BillStatus;
  createdAt: IsoDateTime;
  createdByName: string;
  subtotalMinor: Minor;
  discountMinor: Minor;
  discountReason: string | null;
  voucherCode: string | null;
  serviceChargeMinor: Minor;
  totalMinor: Minor;
  paidMinor: Minor;
  dueMinor: Minor;
  refundedMinor: Minor;
  tipsMinor: Minor;
  payments: BillPayment[];
  lines: BillLine[];
  customerName: string | null;
  customerPhone: string | null;
  reprintCount: number;
  voidReason: string | null;
  cancelledAt: IsoDateTime | null;
  mergedInto: string | null;
  receipt: ReceiptHeader;
  taxLines: TaxLine[];
  pricesIncludeTax: boolean;
  roundOffMinor: Minor;
  platformRef: string | null;
  mergedFrom: { tableName: string | null; invoiceNumber: string }[] | null;
  priceTypeName: string | null;
}

/** One entry of GET /api/v1/bills?date=YYYY-MM-DD&search= */
export interface BillSummary {
  id: string;
  invoiceNumber: string;
  billNo: number | null;
  orderNumber: number;
  tableName: string | null;
  orderType: OrderType;
  createdAt: IsoDateTime;
  createdByName: string;
  status: BillStatus;
  cancelled: boolean;
  merged: boolean;
  totalMinor: Minor;
  refundedMinor: Minor;
}

export type PaymentKind = 'cash' | 'upi' | 'card' | 'other';

export interface PaymentMethod {
  id: string;
  name: string;
  kind: PaymentKind;
  isActive: boolean;
  isCredit: boolean;
  isWallet: boolean;
  isLoyalty: boolean;
  isRider: boolean;
}

/** GET /api/v1/billing */
export interface BillingConfig {
  paymentMethods: PaymentMethod[];
  settings: {
    /** The discount a cashier may give without a manager. */
    discountLimitBp: Bp;
    pricesIncludeTax: boolean;
    /** Totals are rounded to whole rupees. */
    roundToRupee: boolean;
  };
}

/** POST /api/v1/orders/{id}/bill */
export interface MakeBillRequest extends WriteMeta {
  serviceCharge: boolean;
}

export interface DiscountChoice {
  kind: 'percent' | 'amount';
  /** Basis points for a percent, minor units for an amount. */
  value: number;
  reason: string;
}

/** POST /api/v1/bills/{id}/adjust */
export interface AdjustBillRequest extends WriteMeta {
  discount?: DiscountChoice;
  voucherCode?: string;
  serviceCharge: boolean;
}

export interface PaymentLine {
  methodId: string;
  amountMinor: Minor;
  /** Cash handed over. */
  tenderedMinor?: Minor;
  reference?: string;
}

/** POST /api/v1/bills/{id}/payments */
export interface PaymentsRequest extends WriteMeta {
  payments: PaymentLine[];
}

/** POST /api/v1/bills/{id}/void */
export interface VoidBillRequest extends WriteMeta {
  reason: string;
}

/** POST /api/v1/bills/{id}/refund */
export interface RefundRequest extends WriteMeta {
  methodId: string;
  amountMinor: Minor;
  reason: string;
}

/** POST /api/v1/bills/{id}/tips */
export interface TipRequest extends WriteMeta {
  amountMinor: Minor;
  methodId: string;
}

/** POST /api/v1/bills/{id}/print and /print-text (the latter with `columns`). */
export interface PrintBillRequest {
  upiRequestId?: string;
  reprint?: boolean;
  columns?: number;
}

/** The answer of print-text and print-kot-text: ticket text with its line markup. */
export interface TicketText {
  text: string;
}

/**
 * GET /api/v1/bills/my-printer: the printer the main PC prints this PC's
 * bills on, and why: "none" (no printer chosen), "device" (the owner chose
 * one for this PC), "counter" (the printer of this PC's cash counter), or
 * another source (the restaurant's one bill printer).
 */
export interface MyBillPrinter {
  source: string;
  printerName: string | null;
  counterName?: string | null;
}
