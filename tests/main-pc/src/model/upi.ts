import { createHash } from 'node:crypto';
import type { GatewayOption, GatewayPayment, GatewayStatus, UpiRequest, UpiStatus } from '../../../../web/src/api/contract/index.ts';
import { notFound } from '../errors.ts';
import { billView, type BillRecord } from './bills.ts';
import type { Restaurant } from './restaurant.ts';

/** The restaurant's own UPI account. */
export interface UpiSettingsRecord {
  enabled: boolean;
  vpa: string;
  payeeName: string;
  /** How long a QR is offered. */
  qrMinutes: number;
}

export interface UpiRequestRecord {
  id: string;
  version: number;
  billId: string;
  reference: string;
  amountMinor: number;
  status: UpiStatus;
  expiresAt: number | null;
  createdById: string;
  createdAt: number;
  claimedAt: number | null;
  claimedVia: string | null;
  utr: string | null;
  verifiedById: string | null;
  verifiedAt: number | null;
  verifiedVia: string | null;
  closeReason: string | null;
}

/** A payment gateway the main PC is set up with (all of them sandboxes here). */
export interface GatewaySetup {
  provider: string;
  label: string;
  environment: 'sandbox' | 'live';
  /** False: the main PC has no way to the gateway (no internet). */
  reachable: boolean;
  routed: boolean;
  qrMinutes: number;
}

/** What the sandbox gateway will answer at the next status check (set through /dev). */
export interface GatewayVerdict {
  status: 'pending' | 'success' | 'failed' | 'expired' | 'needs_review';
  message: string | null;
  /** The status check itself fails with this text. */
  checkError: string | null;
}

export interface GatewayPaymentRecord {
  id: string;
  version: number;
  billId: string;
  provider: string;
  orderId: string;
  amountMinor: number;
  status: GatewayStatus;
  expiresAt: number | null;
  resultMessage: string | null;
  lastError: string | null;
  bankRef: string | null;
  providerTxnId: string | null;
  confirmedAt: number | null;
  closeReason: string | null;
  createdById: string;
  createdAt: number;
  verdict: GatewayVerdict | null;
}

export const OPEN_UPI: readonly UpiStatus[] = ['generated', 'waiting', 'claimed', 'expired'];
export const OPEN_GATEWAY: readonly GatewayStatus[] = ['creating', 'pending'];

export const defaultUpiSettings = (): UpiSettingsRecord => ({ enabled: false, vpa: '', payeeName: '', qrMinutes: 5 });

export function findUpiRequest(r: Restaurant, id: string): UpiRequestRecord {
  return r.upiRequests.find((q) => q.id === id) ?? notFound('This UPI request does not exist.');
}

export function findGatewayPayment(r: Restaurant, id: string): GatewayPaymentRecord {
  return r.gatewayPayments.find((p) => p.id === id) ?? notFound('This gateway payment does not exist.');
}

export const latestUpiRequest = (r: Restaurant, billId: string) => r.upiRequests.filter((q) => q.billId === billId).at(-1);
export const latestGatewayPayment = (r: Restaurant, billId: string) => r.gatewayPayments.filter((p) => p.billId === billId).at(-1);

/** A waiting QR whose time is up becomes "expired" (it stays open: it can still be verified). */
export function expireIfDue(r: Restaurant, q: UpiRequestRecord): void {
  if ((q.status === 'generated' || q.status === 'waiting') && q.expiresAt !== null && r.clock.now() >= q.expiresAt) {
    q.status = 'expired';
    q.version += 1;
  }
}

const PLACE: Record<string, string> = { takeaway: 'Takeaway', delivery: 'Delivery' };

function billFigures(r: Restaurant, bill: BillRecord) {
  const view = billView(r, bill);
  return {
    billId: bill.id,
    invoiceNumber: view.invoiceNumber,
    orderNumber: view.orderNumber,
    place: view.tableName ?? PLACE[view.orderType] ?? '',
    billTotalMinor: view.totalMinor,
    billDueMinor: view.dueMinor,
    billStatus: view.status,
    restaurantName: r.profile.name,
  };
}

const nameOf = (r: Restaurant, id: string | null) => (id ? (r.staff.find((s) => s.id === id)?.fullName ?? '') : null);
const iso = (r: Restaurant, ms: number | null) => (ms === null ? null : r.clock.iso(ms));

export function upiUri(vpa: string, payee: string, amountMinor: number, note: string, reference: string): string {
  const q = new URLSearchParams({ pa: vpa, pn: payee, am: (amountMinor / 100).toFixed(2), cu: 'INR', tn: note, tr: reference });
  return `upi://pay?${q}`;
}

export function upiView(r: Restaurant, q: UpiRequestRecord): UpiRequest {
  const bill = r.bills.get(q.billId)!;
  const figures = billFigures(r, bill);
  const note = `Bill ${figures.invoiceNumber}`;
  const uri = upiUri(r.upi.vpa, r.upi.payeeName, q.amountMinor, note, q.reference);
  return {
    id: q.id,
    version: q.version,
    ...figures,
    reference: q.reference,
    amountMinor: q.amountMinor,
    vpa: r.upi.vpa,
    payeeName: r.upi.payeeName,
    note,
    uri,
    qrSvg: qrSvg(uri),
    status: q.status,
    expiresAt: iso(r, q.expiresAt),
    createdByName: nameOf(r, q.createdById) ?? '',
    createdAt: r.clock.iso(q.createdAt),
    claimedAt: iso(r, q.claimedAt),
    claimedVia: q.claimedVia,
    utr: q.utr,
    verifiedByName: nameOf(r, q.verifiedById),
    verifiedAt: iso(r, q.verifiedAt),
    verifiedVia: q.verifiedVia,
    closeReason: q.closeReason,
    provider: '',
  };
}

export function gatewayView(r: Restaurant, p: GatewayPaymentRecord): GatewayPayment {
  const bill = r.bills.get(p.billId)!;
  const setup = r.gateways.find((g) => g.provider === p.provider);
  const qrData = `upi://pay?${new URLSearchParams({ pa: `${p.provider}.sandbox@bank`, pn: r.profile.name, am: (p.amountMinor / 100).toFixed(2), cu: 'INR', tr: p.orderId })}`;
  return {
    id: p.id,
    version: p.version,
    ...billFigures(r, bill),
    provider: p.provider,
    providerLabel: setup?.label ?? p.provider,
    environment: setup?.environment ?? 'sandbox',
    orderId: p.orderId,
    amountMinor: p.amountMinor,
    qrSvg: qrSvg(qrData),
    qrData,
    status: p.status,
    expiresAt: iso(r, p.expiresAt),
    resultMessage: p.resultMessage,
    lastError: p.lastError,
    bankRef: p.bankRef,
    providerTxnId: p.providerTxnId,
    confirmedAt: iso(r, p.confirmedAt),
    closeReason: p.closeReason,
    createdByName: nameOf(r, p.createdById) ?? '',
    createdAt: r.clock.iso(p.createdAt),
  };
}

export const gatewayOptions = (r: Restaurant): GatewayOption[] =>
  r.gateways.map((g) => ({ provider: g.provider, label: g.label, reachable: g.reachable, routed: g.routed }));

/**
 * A QR-like picture for the development main PC: the three finder squares
 * and modules drawn from a hash of the data. It looks like a QR code on the
 * screen and the receipt; it is not meant to be scanned.
 */
export function qrSvg(data: string): string {
  const n = 29;
  let bits = createHash('sha256').update(data).digest();
  const dark = (x: number, y: number) => {
    const finder = (fx: number, fy: number) => {
      const dx = x - fx;
      const dy = y - fy;
      if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return null;
      const ring = Math.max(Math.abs(dx - 3), Math.abs(dy - 3));
      return ring !== 2;
    };
    return finder(0, 0) ?? finder(n - 7, 0) ?? finder(0, n - 7) ?? null;
  };
  let path = '';
  let bit = 0;
  for (let y = 0; y < n; y += 1) {
    for (let x = 0; x < n; x += 1) {
      let on = dark(x, y);
      const nearFinder = (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8);
      if (on === null) {
        if (nearFinder) on = false;
        else {
          if (bit >= bits.length * 8) {
            bits = createHash('sha256').update(bits).digest();
            bit = 0;
          }
          on = ((bits[bit >> 3] >> (bit & 7)) & 1) === 1;
          bit += 1;
        }
      }
      if (on) path += `M${x + 2} ${y + 2}h1v1h-1z`;
    }
  }
  const size = n + 4;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges"><rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#000"/></svg>`;
}
