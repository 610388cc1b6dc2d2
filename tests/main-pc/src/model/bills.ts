import type { Bill, BillStatus, BillSummary, PaymentMethod } from '../../../../web/src/api/contract/index.ts';
import { notFound } from '../errors.ts';
import { billTotals, type Discount, type Totals } from './money.ts';
import { isHeld, isLive, lineTotal, type OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';
import { openShiftOf } from './shifts.ts';
import { TIME_ZONE } from './ticket.ts';

export interface BillingSettings {
  paymentMethods: PaymentMethod[];
  discountLimitBp: number;
  pricesIncludeTax: boolean;
  roundToRupee: boolean;
  /** GST of a category; others take `defaultTaxBp`. */
  categoryTaxBp: Record<string, number>;
  defaultTaxBp: number;
  /** Voucher codes (capitals) and what they take off. */
  vouchers: Record<string, Discount>;
  /** The main PC's own bill printer; null: none chosen. */
  billPrinter: string | null;
}

export const defaultBilling = (): BillingSettings => ({
  paymentMethods: [],
  discountLimitBp: 1000,
  pricesIncludeTax: false,
  roundToRupee: true,
  categoryTaxBp: {},
  defaultTaxBp: 500,
  vouchers: {},
  billPrinter: null,
});

export interface BilledLine {
  itemName: string;
  variantName: string | null;
  modifiers: string[];
  quantity: number;
  unitPriceMinor: number;
  /** Unit price with add-ons. */
  amountMinor: number;
  taxRateBp: number;
  serviceChargeBp: number;
  /** The order line it was billed from (a merged bill holds lines of several orders). */
  orderId?: string;
  lineId?: string;
}

export interface PaymentRecord {
  id: string;
  kind: 'payment' | 'refund' | 'tip';
  methodId: string;
  methodName: string;
  amountMinor: number;
  tenderedMinor: number | null;
  reference: string | null;
  at: number;
  byId: string;
  reason: string | null;
  /** The shift of the user who took it (cash counts in that drawer). */
  shiftId?: string | null;
  /** The requestId of the press that recorded it; a repeat with the same id records nothing more. */
  requestId?: string | null;
}

export interface BillRecord {
  id: string;
  orderId: string;
  invoiceNumber: string;
  billNo: number;
  status: BillStatus;
  createdAt: number;
  createdById: string;
  lines: BilledLine[];
  discount: Discount | null;
  discountReason: string | null;
  voucherCode: string | null;
  serviceCharge: boolean;
  totals: Totals;
  paidMinor: number;
  refundedMinor: number;
  payments: PaymentRecord[];
  reprintCount: number;
  voidReason: string | null;
  /** Who voided the bill, and when (reports). */
  voidedById?: string | null;
  voidedAt?: number | null;
  cancelledAt: number | null;
  mergedInto: string | null;
}

export function findBill(r: Restaurant, id: string): BillRecord {
  return r.bills.get(id) ?? notFound('This bill does not exist.');
}

/** The lines a bill takes from its order: live and not on hold. */
export function billedLines(r: Restaurant, order: OrderRecord): BilledLine[] {
  return order.lines
    .filter((l) => isLive(l) && !isHeld(l))
    .map((l) => {
      const category = r.menu.categories.find((c) => c.id === l.categoryId);
      return {
        itemName: l.itemName,
        variantName: l.variantName,
        modifiers: l.modifiers.map((m) => m.name),
        quantity: l.quantity,
        unitPriceMinor: l.unitPriceMinor,
        amountMinor: lineTotal(l),
        taxRateBp: (l.categoryId ? r.billing.categoryTaxBp[l.categoryId] : undefined) ?? r.billing.defaultTaxBp,
        serviceChargeBp: category?.serviceChargeBp ?? 0,
        orderId: order.id,
        lineId: l.id,
      };
    });
}

/** Works the totals out again from the bill's lines and choices. */
export function recompute(r: Restaurant, bill: BillRecord): void {
  bill.totals = billTotals(bill.lines, {
    discount: bill.discount,
    serviceCharge: bill.serviceCharge,
    pricesIncludeTax: r.billing.pricesIncludeTax,
    roundToRupee: r.billing.roundToRupee,
  });
}

export const dueOf = (bill: BillRecord) => Math.max(0, bill.totals.totalMinor - bill.paidMinor);

export function billView(r: Restaurant, bill: BillRecord): Bill {
  const order = r.orders.get(bill.orderId)!;
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
  const p = r.profile;
  const merged = [...r.bills.values()].filter((b) => b.mergedInto === bill.invoiceNumber);
  return {
    id: bill.id,
    orderId: bill.orderId,
    orderNumber: order.orderNumber,
    orderType: order.orderType,
    tableName: table?.name ?? null,
    invoiceNumber: bill.invoiceNumber,
    billNo: bill.billNo,
    status: bill.status,
    createdAt: r.clock.iso(bill.createdAt),
    createdByName: r.staff.find((s) => s.id === bill.createdById)?.fullName ?? '',
    subtotalMinor: bill.totals.subtotalMinor,
    discountMinor: bill.totals.discountMinor,
    discountReason: bill.discountReason,
    voucherCode: bill.voucherCode,
    serviceChargeMinor: bill.totals.serviceChargeMinor,
    totalMinor: bill.totals.totalMinor,
    paidMinor: bill.paidMinor,
    dueMinor: bill.status === 'unpaid' ? dueOf(bill) : 0,
    refundedMinor: bill.refundedMinor,
    tipsMinor: bill.payments.filter((x) => x.kind === 'tip').reduce((a, x) => a + x.amountMinor, 0),
    payments: bill.payments
      .filter((x) => x.kind !== 'tip')
      .map((x) => ({ id: x.id, kind: x.kind as 'payment' | 'refund', methodName: x.methodName, amountMinor: x.amountMinor, tenderedMinor: x.tenderedMinor, reference: x.reference })),
    lines: bill.lines.map((l) => ({
      itemName: l.itemName,
      variantName: l.variantName,
      modifiers: [...l.modifiers],
      quantity: l.quantity,
      unitPriceMinor: l.unitPriceMinor,
      lineTotalMinor: l.amountMinor,
    })),
    customerName: order.customerName,
    customerPhone: order.customerPhone,
    reprintCount: bill.reprintCount,
    voidReason: bill.voidReason,
    cancelledAt: bill.cancelledAt === null ? null : r.clock.iso(bill.cancelledAt),
    mergedInto: bill.mergedInto,
    receipt: { restaurantName: p.name, address: p.address, phone: p.phone, gstin: p.gstin, footer: p.receiptFooter },
    taxLines: bill.totals.taxLines.map((t) => ({ ...t })),
    pricesIncludeTax: r.billing.pricesIncludeTax,
    roundOffMinor: bill.totals.roundOffMinor,
    platformRef: order.platformOrderNo ? `${order.platformName ?? order.source} #${order.platformOrderNo}` : null,
    mergedFrom: merged.length ? merged.map((b) => ({ tableName: r.tables.find((t) => t.id === r.orders.get(b.orderId)?.tableId)?.name ?? null, invoiceNumber: b.invoiceNumber })) : null,
    priceTypeName: r.menu.priceTypes.find((x) => x.id === order.priceTypeId)?.name ?? null,
  };
}

export function billSummary(r: Restaurant, bill: BillRecord): BillSummary {
  const view = billView(r, bill);
  return {
    id: view.id,
    invoiceNumber: view.invoiceNumber,
    billNo: view.billNo,
    orderNumber: view.orderNumber,
    tableName: view.tableName,
    orderType: view.orderType,
    createdAt: view.createdAt,
    createdByName: view.createdByName,
    status: view.status,
    cancelled: bill.cancelledAt !== null,
    merged: bill.mergedInto !== null,
    totalMinor: view.totalMinor,
    refundedMinor: view.refundedMinor,
  };
}

/** The restaurant's calendar day (YYYY-MM-DD) of a time. */
const DAY = new Intl.DateTimeFormat('en-CA', { timeZone: TIME_ZONE });
export const dayOf = (iso: string) => DAY.format(new Date(iso));

/** "ST/2026-27/00001": the restaurant's series, the Indian financial year (April to March), a running number. */
export function invoiceNumber(r: Restaurant, at = r.clock.now()): string {
  const [y, m] = dayOf(r.clock.iso(at)).split('-').map(Number);
  const start = m >= 4 ? y : y - 1;
  const prefix = r.profile.name.split(/\s+/).map((w) => w[0] ?? '').join('').toUpperCase() || 'INV';
  return `${prefix}/${start}-${String(start + 1).slice(2)}/${String(r.next(`invoice-${start}`)).padStart(5, '0')}`;
}

/** A new unpaid bill of `lines` for the order, its totals worked out, linked to the order. */
export function makeBill(r: Restaurant, order: OrderRecord, byId: string, lines: BilledLine[], serviceCharge: boolean): BillRecord {
  const bill: BillRecord = {
    id: r.nextId('bill'),
    orderId: order.id,
    invoiceNumber: invoiceNumber(r),
    billNo: r.next(`bill-no-${dayOf(r.clock.iso())}`),
    status: 'unpaid',
    createdAt: r.clock.now(),
    createdById: byId,
    lines,
    discount: null,
    discountReason: null,
    voucherCode: null,
    serviceCharge,
    totals: billTotals([], { discount: null, serviceCharge: false, pricesIncludeTax: false, roundToRupee: false }),
    paidMinor: 0,
    refundedMinor: 0,
    payments: [],
    reprintCount: 0,
    voidReason: null,
    cancelledAt: null,
    mergedInto: null,
  };
  recompute(r, bill);
  r.bills.set(bill.id, bill);
  order.billId = bill.id;
  return bill;
}

export function addPayment(
  r: Restaurant,
  bill: BillRecord,
  method: PaymentMethod,
  amountMinor: number,
  tenderedMinor: number | null,
  reference: string | null,
  byId: string,
  requestId: string | null = null,
): void {
  const shiftId = openShiftOf(r, byId)?.id ?? null;
  bill.payments.push({ id: r.nextId('pay'), kind: 'payment', methodId: method.id, methodName: method.name, amountMinor, tenderedMinor, reference, at: r.clock.now(), byId, reason: null, shiftId, requestId });
  bill.paidMinor += amountMinor;
}
