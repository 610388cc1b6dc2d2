import type { UpiRequest } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import type { Restaurant } from '../model/restaurant.ts';
import { expireIfDue, findUpiRequest, gatewayView, OPEN_GATEWAY, OPEN_UPI, upiView, type GatewayPaymentRecord } from '../model/upi.ts';
import type { Api } from '../rules.ts';

/** How long the customer display thanks the customer after the payment was confirmed. */
export const THANKS_MS = 20_000;

/** A gateway payment as the customer display reads it: the fields of a UPI request. */
function gatewayAsRequest(r: Restaurant, p: GatewayPaymentRecord): UpiRequest {
  const g = gatewayView(r, p);
  return {
    id: g.id,
    version: g.version,
    billId: g.billId,
    invoiceNumber: g.invoiceNumber,
    orderNumber: g.orderNumber,
    place: g.place,
    reference: g.orderId,
    amountMinor: g.amountMinor,
    vpa: g.providerLabel,
    payeeName: g.restaurantName,
    note: `Bill ${g.invoiceNumber}`,
    uri: g.qrData,
    qrSvg: g.qrSvg,
    status: g.status === 'success' ? 'verified' : 'waiting',
    expiresAt: g.expiresAt,
    createdByName: g.createdByName,
    createdAt: g.createdAt,
    claimedAt: null,
    claimedVia: null,
    utr: g.bankRef ?? g.providerTxnId,
    verifiedByName: null,
    verifiedAt: g.confirmedAt,
    verifiedVia: g.status === 'success' ? 'gateway' : null,
    closeReason: g.closeReason,
    billTotalMinor: g.billTotalMinor,
    billDueMinor: g.billDueMinor,
    billStatus: g.billStatus,
    restaurantName: g.restaurantName,
    provider: g.provider,
  };
}

/**
 * The payment the customer should see: the newest QR of the restaurant while
 * it is open, or for a short while after it was paid; nothing otherwise.
 */
export function displayRequest(r: Restaurant): UpiRequest | undefined {
  const upi = r.upiRequests.at(-1);
  const gateway = r.gatewayPayments.at(-1);
  const now = r.clock.now();
  const recent = (at: number | null) => at !== null && now - at < THANKS_MS;
  if (upi && (!gateway || upi.createdAt >= gateway.createdAt)) {
    expireIfDue(r, upi);
    if (OPEN_UPI.includes(upi.status) || (upi.status === 'verified' && recent(upi.verifiedAt))) return upiView(r, upi);
    return undefined;
  }
  if (gateway && (OPEN_GATEWAY.includes(gateway.status) || (gateway.status === 'success' && recent(gateway.confirmedAt)))) return gatewayAsRequest(r, gateway);
  return undefined;
}

/** The customer display: a screen nobody signs in to, on a paired device. */
export function customerDisplayArea(api: Api): void {
  api.get('/api/v1/upi/display', { access: 'device' }, (ctx) => displayRequest(ctx.r));

  /** The customer says they paid: the cashier still checks the bank before verifying. */
  api.post('/api/v1/upi/display/:id/claim', { access: 'device' }, (ctx): UpiRequest => {
    ctx.body.done();
    const q = findUpiRequest(ctx.r, ctx.params.id);
    expireIfDue(ctx.r, q);
    if (displayRequest(ctx.r)?.id !== q.id || !OPEN_UPI.includes(q.status)) fail(409, 'UPI_CHANGED', 'This payment is no longer waiting.');
    if (q.status !== 'claimed') {
      Object.assign(q, { status: 'claimed', claimedAt: ctx.now, claimedVia: 'customer_display' });
      q.version += 1;
    }
    return upiView(ctx.r, q);
  });
}
