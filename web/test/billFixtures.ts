// Builders of bills, billing configurations and shift contexts for the checkout's unit tests.
import { createElement, type ReactNode } from 'react';
import type { Bill, BillingConfig, BillPayment, BillSummary, PaymentMethod } from '../src/api/contract/bills';
import type { UpiRequest } from '../src/api/contract/upi';
import { makeSession, SessionContext } from '../src/api/session';
import { ShiftContext, type ShiftState } from '../src/shifts/ShiftContext';
import { setSignedIn } from '../src/owed/signedIn';

export const method = (id: string, name: string, kind: PaymentMethod['kind'], flags: Partial<PaymentMethod> = {}): PaymentMethod => ({
  id,
  name,
  kind,
  isActive: true,
  isCredit: false,
  isWallet: false,
  isLoyalty: false,
  isRider: false,
  ...flags,
});

export const METHODS = [
  method('pm-cash', 'Cash', 'cash'),
  method('pm-upi', 'UPI', 'upi'),
  method('pm-card', 'Card', 'card'),
  method('pm-credit', 'Customer credit', 'other', { isCredit: true }),
];

export const config = (fields: Partial<BillingConfig> = {}): BillingConfig => ({
  paymentMethods: METHODS,
  settings: { discountLimitBp: 1000, pricesIncludeTax: false, roundToRupee: true },
  ...fields,
});

export const payment = (methodName: string, amountMinor: number, tenderedMinor: number | null = null): BillPayment => ({
  id: `p-${methodName}-${amountMinor}`,
  kind: 'payment',
  methodName,
  amountMinor,
  tenderedMinor,
  reference: null,
});

export function bill(fields: Partial<Bill> = {}): Bill {
  return {
    id: 'b1',
    orderId: 'o1',
    orderNumber: 41,
    orderType: 'dine_in',
    tableName: 'T4',
    invoiceNumber: 'ST/2026-27/00041',
    billNo: 12,
    status: 'unpaid',
    createdAt: '2026-12-14T12:00:00Z',
    createdByName: 'Priya Nair',
    subtotalMinor: 40000,
    discountMinor: 0,
    discountReason: null,
    voucherCode: null,
    serviceChargeMinor: 0,
    totalMinor: 42000,
    paidMinor: 0,
    dueMinor: 42000,
    refundedMinor: 0,
    tipsMinor: 0,
    payments: [],
    lines: [{ itemName: 'Paneer Tikka', variantName: null, modifiers: [], quantity: 2, unitPriceMinor: 20000, lineTotalMinor: 40000 }],
    customerName: null,
    customerPhone: null,
    reprintCount: 0,
    voidReason: null,
    cancelledAt: null,
    mergedInto: null,
    receipt: { restaurantName: 'Saffron Table', footer: 'Thank you!' },
    taxLines: [{ rateBp: 500, cgstMinor: 1000, sgstMinor: 1000 }],
    pricesIncludeTax: false,
    roundOffMinor: 0,
    platformRef: null,
    mergedFrom: null,
    priceTypeName: null,
    ...fields,
  };
}

export function upiRequest(fields: Partial<UpiRequest> = {}): UpiRequest {
  return {
    id: 'upi-1',
    version: 1,
    billId: 'b1',
    invoiceNumber: 'ST/2026-27/00041',
    orderNumber: 41,
    place: 'T4',
    reference: 'REF41-1',
    amountMinor: 42000,
    vpa: 'saffron@okaxis',
    payeeName: 'Saffron Table',
    note: 'Bill ST/2026-27/00041',
    uri: 'upi://pay?pa=saffron@okaxis',
    qrSvg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4"/></svg>',
    status: 'waiting',
    expiresAt: null,
    createdByName: 'Priya Nair',
    createdAt: '2026-12-14T12:00:00Z',
    claimedAt: null,
    claimedVia: null,
    utr: null,
    verifiedByName: null,
    verifiedAt: null,
    verifiedVia: null,
    closeReason: null,
    billTotalMinor: 42000,
    billDueMinor: 42000,
    billStatus: 'unpaid',
    restaurantName: 'Saffron Table',
    provider: '',
    ...fields,
  };
}

export const OPEN_SHIFT = { shift: { id: 'shift-1', openedAt: '2026-12-14T04:00:00Z', openingCashMinor: 200000, countedCashMinor: null, differenceMinor: null } };

export const ALL_BILL_RIGHTS = ['bills.settle', 'bills.pay_cash', 'bills.pay_upi', 'bills.discount', 'bills.void', 'bills.refund'];

/** A signed-in user with these permissions inside a shift context. */
export function checkoutWrapper(permissions: string[], shift: Partial<ShiftState> = {}) {
  const session = makeSession({ id: 'u1', username: 'priya', fullName: 'Priya Nair', roleName: '', permissions }, () => undefined);
  const value: ShiftState = { current: OPEN_SHIFT, error: null, refresh: () => undefined, ...shift };
  // As at the till: the person signed in is the one whose kept payments are sent again.
  setSignedIn({ id: 'u1', name: 'Priya Nair' });
  return ({ children }: { children: ReactNode }) =>
    createElement(SessionContext.Provider, { value: session }, createElement(ShiftContext.Provider, { value }, children));
}

/** One entry of the bills list. */
export function billSummary(fields: Partial<BillSummary> = {}): BillSummary {
  return {
    id: 'b1',
    invoiceNumber: 'ST/2026-27/00041',
    billNo: 12,
    orderNumber: 41,
    tableName: 'T4',
    orderType: 'dine_in',
    createdAt: '2026-12-14T12:00:00Z',
    createdByName: 'Priya Nair',
    status: 'paid',
    cancelled: false,
    merged: false,
    totalMinor: 42000,
    refundedMinor: 0,
    ...fields,
  };
}
