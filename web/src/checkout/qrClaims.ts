/** What the station must say about a UPI QR that asks, or brought in, more than the bill records. */
import type { Bill } from '../api/contract/bills';
import type { UpiRequest } from '../api/contract/upi';
import { formatMoney } from '../ui/money';
import { asksTooMuch, isOpenUpi } from './upiRules';

/** What is due as the request's own bill figures say (nothing once the bill is settled). */
export const dueOfRequest = (q: Pick<UpiRequest, 'billStatus' | 'billDueMinor'>) => (q.billStatus === 'unpaid' ? q.billDueMinor : 0);

/** The customer was asked `asked` while only `due` was due: the difference goes back once it shows in the bank. */
export function overAskText(asked: number, due: number): string {
  return `This QR asked ${formatMoney(asked)}; only ${formatMoney(due)} was due: return ${formatMoney(asked - due)} once the bank shows it.`;
}

/** An open claimed QR of a bill that is no longer unpaid: the customer may have paid twice. */
export function settledClaimText(q: Pick<UpiRequest, 'invoiceNumber' | 'amountMinor'>): string {
  return `Bill ${q.invoiceNumber} is already settled, but the customer says they paid its UPI QR of ${formatMoney(q.amountMinor)}: check the bank; if it came in, refund it.`;
}

/** Asked before a new QR replaces one the customer says they paid. */
export const newOverClaimQuestion = (q: Pick<UpiRequest, 'amountMinor'>) =>
  `The customer says they paid this QR of ${formatMoney(q.amountMinor)}. A new QR cancels it: check the bank first. Make a new QR anyway?`;

export const NOT_RECEIVED = 'Not received in the bank';
export const CAME_IN = 'Received after the bill was settled: refund it';

/** The bill's own UPI QR the customer says they paid while the bill is no longer unpaid. */
export const isSettledClaim = (q: UpiRequest | null | undefined): q is UpiRequest => !!q && !q.provider && q.status === 'claimed' && q.billStatus !== 'unpaid';

/** A claimed QR asking more than `due` (unpaid bill): what was asked and what was due. */
export function claimedOverAsk(q: UpiRequest | null | undefined, due: number): { asked: number; due: number } | null {
  if (!q || q.provider || q.status !== 'claimed' || q.billStatus !== 'unpaid' || q.amountMinor <= due) return null;
  return { asked: q.amountMinor, due };
}

/**
 * A verified QR that asked more than its payment recorded (the bill's due had
 * fallen): the payment is found by the reference the verify booked it under.
 */
export function verifiedOverAsk(q: UpiRequest | null | undefined, bill: Pick<Bill, 'payments'>): { asked: number; due: number } | null {
  if (!q || q.provider || q.status !== 'verified' || !q.utr) return null;
  const booked = bill.payments.filter((p) => p.kind === 'payment' && p.reference === q.utr);
  if (booked.length === 0) return null;
  const recorded = booked.reduce((sum, p) => sum + p.amountMinor, 0);
  return recorded < q.amountMinor ? { asked: q.amountMinor, due: recorded } : null;
}

/** What the station-wide watch does with a bill's latest request. */
export type QrConcern =
  /** Nothing more to watch: closed, a gateway's, or none. */
  | { kind: 'done' }
  /** Open and asking no more than is due: watched on, the due may still fall. */
  | { kind: 'fine' }
  /** Asks more than is due: cancelled. */
  | { kind: 'stale'; request: UpiRequest; dueMinor: number }
  /** Claimed while asking more than is due: what to return is said. */
  | { kind: 'claimedOver'; request: UpiRequest; dueMinor: number }
  /** Claimed while the bill is settled: the cashier checks the bank and closes it. */
  | { kind: 'settledClaim'; request: UpiRequest };

export function qrConcern(q: UpiRequest | null): QrConcern {
  if (!q || q.provider || !isOpenUpi(q)) return { kind: 'done' };
  const due = dueOfRequest(q);
  if (isSettledClaim(q)) return { kind: 'settledClaim', request: q };
  if (claimedOverAsk(q, due)) return { kind: 'claimedOver', request: q, dueMinor: due };
  if (asksTooMuch(q, due)) return { kind: 'stale', request: q, dueMinor: due };
  return { kind: 'fine' };
}
