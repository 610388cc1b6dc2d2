/** UPI QR and payment-gateway calls of the main PC. */
import { apiList, apiObject, pathPart } from '../api/client';
import type {
  GatewayCancelBody,
  GatewayOption,
  GatewayPayment,
  NewGatewayPaymentBody,
  NewUpiBody,
  UpiCloseBody,
  UpiRequest,
  UpiSettings,
  UpiVerifyBody,
} from '../api/contract/upi';
import { orNone } from '../bills/api';

const billPath = (id: string) => `/api/v1/bills/${pathPart(id)}`;
const requestPath = (id: string) => `/api/v1/upi/requests/${pathPart(id)}`;
const gatewayPath = (id: string) => `/api/v1/gateway-payments/${pathPart(id)}`;

export const loadUpiSettings = () => apiObject<UpiSettings>('GET', '/api/v1/settings/upi');

export function loadGateways(billId: string | null) {
  const query = billId ? `?${new URLSearchParams({ billId })}` : '';
  return apiList<GatewayOption>(`/api/v1/upi/gateways/available${query}`);
}

/** The bill's latest UPI request, or null when it has none. */
export const loadUpiRequest = (billId: string) => orNone(apiObject<UpiRequest>('GET', `${billPath(billId)}/upi`));

export const newUpiRequest = (billId: string, body: NewUpiBody) => apiObject<UpiRequest>('POST', `${billPath(billId)}/upi`, body);

export const claimUpi = (q: UpiRequest) => apiObject<UpiRequest>('POST', `${requestPath(q.id)}/claim`, {});

export function verifyUpi(q: UpiRequest, utr: string) {
  const body: UpiVerifyBody = { expectedVersion: q.version };
  if (utr) body.utr = utr;
  return apiObject<UpiRequest>('POST', `${requestPath(q.id)}/verify`, body);
}

export const failUpi = (q: UpiRequest, reason: string) =>
  apiObject<UpiRequest>('POST', `${requestPath(q.id)}/fail`, { expectedVersion: q.version, reason } satisfies UpiCloseBody);

export const cancelUpi = (q: UpiRequest, reason: string) =>
  apiObject<UpiRequest>('POST', `${requestPath(q.id)}/cancel`, { expectedVersion: q.version, reason } satisfies UpiCloseBody);

/** The bill's latest gateway payment, or null when it has none. */
export const loadGatewayPayment = (billId: string) => orNone(apiObject<GatewayPayment>('GET', `${billPath(billId)}/gateway-payment`));

export const newGatewayPayment = (billId: string, body: NewGatewayPaymentBody) =>
  apiObject<GatewayPayment>('POST', `${billPath(billId)}/gateway-payment`, body);

export const checkGatewayPayment = (p: GatewayPayment) => apiObject<GatewayPayment>('POST', `${gatewayPath(p.id)}/check`, {});

export const cancelGatewayPayment = (p: GatewayPayment, reason: string) =>
  apiObject<GatewayPayment>('POST', `${gatewayPath(p.id)}/cancel`, { expectedVersion: p.version, reason } satisfies GatewayCancelBody);
