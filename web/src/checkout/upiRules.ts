/** Labels, countdown and hand-over rules of the UPI and gateway panels. */
import type { GatewayPayment, GatewayStatus, UpiRequest, UpiStatus } from '../api/contract/upi';

export const UPI_LABELS: Record<UpiStatus, string> = {
  generated: 'QR generated',
  waiting: 'Waiting for customer payment',
  claimed: 'Customer says paid — check the bank / UPI app',
  verified: 'Payment verified',
  failed: 'Payment failed',
  expired: 'QR timer ended — still check before closing',
  cancelled: 'Cancelled',
};

export const GATEWAY_LABELS: Record<GatewayStatus, string> = {
  creating: 'Creating the QR…',
  pending: 'Waiting for the customer to pay',
  success: 'Payment confirmed',
  failed: 'Payment failed',
  expired: 'QR expired',
  cancelled: 'QR cancelled',
  needs_review: 'Payment needs review',
};

/** The word of a closed gateway payment in "Last …" lines. */
export const GATEWAY_LAST_WORDS: Partial<Record<GatewayStatus, string>> = {
  failed: 'payment failed',
  expired: 'QR expired',
  cancelled: 'QR was cancelled',
};

const OPEN_UPI: readonly string[] = ['generated', 'waiting', 'claimed', 'expired'];
const OPEN_GATEWAY: readonly string[] = ['creating', 'pending'];

export const isOpenUpi = (q: Pick<UpiRequest, 'status'> | null | undefined): q is UpiRequest => !!q && OPEN_UPI.includes(q.status);
/**
 * An open QR of the own UPI account asking more than is left to pay: made
 * before a part payment. One the customer says was paid stays for the cashier to check.
 */
export const asksTooMuch = (q: Pick<UpiRequest, 'status' | 'provider' | 'amountMinor'> | null | undefined, due: number): boolean =>
  !!q && !q.provider && isOpenUpi(q) && q.status !== 'claimed' && q.amountMinor > due;

export const isOpenGateway = (p: Pick<GatewayPayment, 'status'> | null | undefined): p is GatewayPayment => !!p && OPEN_GATEWAY.includes(p.status);

/** Whole seconds left until `expiresAt`, never below 0; null without a readable expiry. */
export function secondsLeft(expiresAt: string | null | undefined, now: number): number | null {
  if (!expiresAt) return null;
  const end = Date.parse(expiresAt);
  if (Number.isNaN(end)) return null;
  return Math.max(0, Math.round((end - now) / 1000));
}

/** Minutes and two-digit seconds: 4:05. */
export const countdown = (seconds: number) => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;

/** The UTR as sent: no white space, capitals. */
export const normalUtr = (text: string) => text.replace(/\s/gu, '').toUpperCase();

export const UTR_MESSAGE = 'The UTR / UPI transaction ID has 6–35 letters and digits (or leave it empty).';

/** An empty UTR is fine; otherwise 6 to 35 letters and digits. */
export const utrValid = (utr: string) => utr === '' || /^[A-Z0-9]{6,35}$/u.test(utr);

/** An open gateway payment as the checkout keeps its QR request. */
export function gatewayAsUpi(p: GatewayPayment): UpiRequest {
  return {
    id: p.id,
    billId: p.billId,
    invoiceNumber: p.invoiceNumber,
    orderNumber: p.orderNumber,
    place: p.place,
    amountMinor: p.amountMinor,
    expiresAt: p.expiresAt,
    createdByName: p.createdByName,
    createdAt: p.createdAt,
    closeReason: p.closeReason,
    version: p.version,
    billTotalMinor: p.billTotalMinor,
    billDueMinor: p.billDueMinor,
    billStatus: p.billStatus,
    restaurantName: p.restaurantName,
    qrSvg: p.qrSvg,
    provider: p.provider,
    reference: p.orderId,
    vpa: p.providerLabel,
    payeeName: p.restaurantName,
    note: `Bill ${p.invoiceNumber}`,
    uri: p.qrData,
    status: 'waiting',
    utr: p.bankRef || p.providerTxnId || null,
    verifiedAt: p.confirmedAt,
    verifiedVia: 'gateway',
    claimedAt: null,
    claimedVia: null,
    verifiedByName: null,
  };
}

/** An amount field for a QR: blank asks for the due; otherwise it must read as more than 0. */
export function qrAmount(text: string, parse: (t: string) => number | null): { amountMinor?: number } | null {
  if (text.trim() === '') return {};
  const value = parse(text);
  return value !== null && value > 0 ? { amountMinor: value } : null;
}
