import type { Bill, BillingConfig } from '../api/contract/bills';
import { formatMoney } from '../ui/money';
import { newPayments, type PaymentsAt } from './paymentAnswer';

export interface SettledFigures {
  credit: number;
  change: number;
  received: number;
}

/** What a paid bill's panel shows: put on credit, change to give back, money received. */
export function settledFigures(bill: Pick<Bill, 'payments' | 'totalMinor'>, config: Pick<BillingConfig, 'paymentMethods'> | null): SettledFigures {
  const creditNames = new Set((config?.paymentMethods ?? []).filter((m) => m.isCredit).map((m) => m.name));
  let credit = 0;
  let change = 0;
  for (const p of bill.payments) {
    if (p.kind !== 'payment') continue;
    if (creditNames.has(p.methodName)) credit += p.amountMinor;
    if (p.tenderedMinor !== null && p.tenderedMinor !== undefined) change += p.tenderedMinor - p.amountMinor;
  }
  return { credit, change, received: bill.totalMinor - credit };
}

export function settledLine(bill: Pick<Bill, 'customerName' | 'totalMinor'>, f: SettledFigures): string {
  if (f.credit <= 0) return `${formatMoney(bill.totalMinor)} received · table is free`;
  const received = f.received > 0 ? ` · ${formatMoney(f.received)} received` : '';
  return `${formatMoney(f.credit)} saved on ${bill.customerName || 'the customer'}'s credit account${received} · table is free`;
}

/** The dialog's title for a bill, or before it exists. */
export function checkoutTitle(bill: Pick<Bill, 'status' | 'invoiceNumber'> | null, orderNumber: number | string): string {
  if (!bill) return `Bill for order #${orderNumber}`;
  return bill.status === 'paid' ? `Paid · ${bill.invoiceNumber}` : `Bill ${bill.invoiceNumber}`;
}

/** A bill that is neither unpaid nor paid says what it is instead of "Payment complete". */
export function closedBillState(bill: Pick<Bill, 'status' | 'refundedMinor' | 'voidReason' | 'cancelledAt'>): { heading: string; line: string } | null {
  switch (bill.status) {
    case 'void':
      return { heading: bill.cancelledAt ? 'Bill cancelled' : 'Bill void', line: bill.voidReason ? `Reason: ${bill.voidReason}` : 'This bill was voided.' };
    case 'refunded':
      return { heading: 'Bill refunded', line: `${formatMoney(bill.refundedMinor)} was given back.` };
    case 'partially_refunded':
      return { heading: 'Bill partly refunded', line: `${formatMoney(bill.refundedMinor)} was given back.` };
    default:
      return null;
  }
}

/**
 * A payment of this screen was refused and the bill was paid meanwhile: what
 * came in since the press, as the bill's payments say (how much and how).
 */
export function paidElsewhereText(before: PaymentsAt, now: Pick<Bill, 'payments'>): string {
  const fresh = newPayments(before, now);
  const how = fresh.length > 0 ? ` (${fresh.map((p) => `${formatMoney(p.amountMinor)} ${p.methodName}`).join(', ')})` : '';
  return `Your payment was not recorded: this bill was paid at another till${how}.`;
}
