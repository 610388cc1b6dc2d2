/** The restaurant's own UPI QR and the payment gateways' QR payments. Types only. */
import type { BillStatus } from './bills';
import type { IsoDateTime, Minor } from './common';

export type UpiStatus = 'generated' | 'waiting' | 'claimed' | 'verified' | 'failed' | 'expired' | 'cancelled';

/** One QR payment request of the restaurant's own UPI account for a bill. */
export interface UpiRequest {
  id: string;
  /** Sent as `expectedVersion` with every change. */
  version: number;
  billId: string;
  invoiceNumber: string;
  orderNumber: number | string;
  place: string;
  reference: string;
  amountMinor: Minor;
  vpa: string;
  payeeName: string;
  note: string;
  uri: string;
  /** SVG markup from outside: drawn as an image, never as live markup. */
  qrSvg: string;
  status: UpiStatus;
  expiresAt: IsoDateTime | null;
  createdByName: string;
  createdAt: IsoDateTime;
  claimedAt: IsoDateTime | null;
  claimedVia: string | null;
  utr: string | null;
  verifiedByName: string | null;
  verifiedAt: IsoDateTime | null;
  verifiedVia: string | null;
  closeReason: string | null;
  billTotalMinor: Minor;
  billDueMinor: Minor;
  billStatus: BillStatus;
  restaurantName: string;
  /** Empty for the own UPI QR; the gateway's id for a gateway payment shown as a request. */
  provider: string;
}

/** GET /api/v1/settings/upi */
export interface UpiSettings {
  enabled: boolean;
  vpa: string;
}

/** POST /api/v1/bills/{id}/upi: an empty object asks for the whole due. */
export interface NewUpiBody {
  amountMinor?: Minor;
}

/** POST /api/v1/upi/requests/{id}/verify */
export interface UpiVerifyBody {
  expectedVersion: number;
  utr?: string;
}

/** POST /api/v1/upi/requests/{id}/fail and /cancel */
export interface UpiCloseBody {
  expectedVersion: number;
  reason: string;
}

export type GatewayStatus = 'creating' | 'pending' | 'success' | 'failed' | 'expired' | 'cancelled' | 'needs_review';

/** One QR payment through a payment gateway. */
export interface GatewayPayment {
  id: string;
  version: number;
  billId: string;
  invoiceNumber: string;
  orderNumber: number | string;
  place: string;
  restaurantName: string;
  provider: string;
  providerLabel: string;
  /** "sandbox" marks a test payment. */
  environment: string;
  /** The gateway's order id, shown as the payment's reference. */
  orderId: string;
  amountMinor: Minor;
  qrSvg: string;
  qrData: string;
  status: GatewayStatus;
  expiresAt: IsoDateTime | null;
  resultMessage: string | null;
  lastError: string | null;
  bankRef: string | null;
  providerTxnId: string | null;
  confirmedAt: IsoDateTime | null;
  closeReason: string | null;
  createdByName: string;
  createdAt: IsoDateTime;
  billTotalMinor: Minor;
  billDueMinor: Minor;
  billStatus: BillStatus;
}

/** An entry of GET /api/v1/upi/gateways/available */
export interface GatewayOption {
  provider: string;
  label: string;
  /** False when the main PC cannot reach the gateway (no internet). */
  reachable: boolean;
  /** The gateway the payment form opens by default. */
  routed: boolean;
}

/** POST /api/v1/bills/{id}/gateway-payment */
export interface NewGatewayPaymentBody {
  provider: string;
  amountMinor?: Minor;
}

/** POST /api/v1/gateway-payments/{id}/cancel */
export interface GatewayCancelBody {
  expectedVersion: number;
  reason: string;
}
