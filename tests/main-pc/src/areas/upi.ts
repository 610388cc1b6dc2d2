import type { GatewayOption, GatewayPayment, UpiRequest, UpiSettings } from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import { addPayment, dueOf, findBill, type BillRecord } from '../model/bills.ts';
import type { Restaurant } from '../model/restaurant.ts';
import {
  expireIfDue,
  findGatewayPayment,
  findUpiRequest,
  gatewayOptions,
  gatewayView,
  latestGatewayPayment,
  latestUpiRequest,
  OPEN_GATEWAY,
  OPEN_UPI,
  upiView,
  type GatewayPaymentRecord,
  type UpiRequestRecord,
} from '../model/upi.ts';
import type { Api, Ctx } from '../rules.ts';
import { afterPayment } from './bills.ts';
import { requireOpenShift } from './shifts.ts';

const UPI_CHANGED = 'This UPI payment changed on another screen. It has been loaded again; check it and try again.';
const GATEWAY_CHANGED = 'This gateway payment changed meanwhile. It has been loaded again; check it and try again.';
const UTR = /^[A-Z0-9]{6,35}$/u;

function unpaidBill(bill: BillRecord): void {
  if (bill.status !== 'unpaid') fail(409, 'BILL_NOT_OPEN', `Bill ${bill.invoiceNumber} is ${bill.status.replace('_', ' ')}.`);
}

/** An amount asked for by a QR: the typed one (up to the due) or the whole due. */
function qrAmount(ctx: Ctx<unknown>, bill: BillRecord): number {
  const typed = ctx.body.optInt('amountMinor', { min: 1 });
  ctx.body.done();
  unpaidBill(bill);
  const due = dueOf(bill);
  if (due === 0) fail(409, 'NOTHING_DUE', 'Nothing is left to pay on this bill.');
  if (typed !== undefined && typed > due) fail(422, 'VALIDATION_FAILED', `Only ${(due / 100).toFixed(2)} is left to pay.`, { amountMinor: 'More than the amount due.' });
  return typed ?? due;
}

/** The bill's first active UPI method takes what the QR brought in. */
function upiMethod(r: Restaurant) {
  return r.billing.paymentMethods.find((m) => m.isActive && m.kind === 'upi') ?? fail(409, 'NO_UPI_METHOD', 'No UPI payment method is set up.');
}

/** The restaurant's own UPI QR and the sandbox payment gateways. */
export function upiArea(api: Api): void {
  api.get('/api/v1/settings/upi', {}, (ctx): UpiSettings => ({ enabled: ctx.r.upi.enabled, vpa: ctx.r.upi.enabled ? ctx.r.upi.vpa : '' }));

  // ---- Own UPI QR ----

  api.post('/api/v1/bills/:id/upi', { permission: 'bills.settle' }, (ctx): UpiRequest => {
    const bill = findBill(ctx.r, ctx.params.id);
    const amount = qrAmount(ctx, bill);
    if (!ctx.r.upi.enabled || !ctx.r.upi.vpa) fail(409, 'UPI_OFF', 'The UPI QR is switched off on the main PC.');
    // One QR at a time: a new one replaces the bill's open one.
    for (const old of ctx.r.upiRequests) {
      if (old.billId === bill.id && OPEN_UPI.includes(old.status)) {
        old.status = 'cancelled';
        old.closeReason = 'A new QR was made';
        old.version += 1;
      }
    }
    const q: UpiRequestRecord = {
      id: ctx.r.nextId('upi'),
      version: 1,
      billId: bill.id,
      reference: `${bill.invoiceNumber.replace(/\W/gu, '')}-${ctx.r.next(`upi-ref-${bill.id}`)}`,
      amountMinor: amount,
      status: 'waiting',
      expiresAt: ctx.now + ctx.r.upi.qrMinutes * 60_000,
      createdById: ctx.user.id,
      createdAt: ctx.now,
      claimedAt: null,
      claimedVia: null,
      utr: null,
      verifiedById: null,
      verifiedAt: null,
      verifiedVia: null,
      closeReason: null,
    };
    ctx.r.upiRequests.push(q);
    return upiView(ctx.r, q);
  });

  api.get('/api/v1/bills/:id/upi', {}, (ctx): UpiRequest => {
    const bill = findBill(ctx.r, ctx.params.id);
    const q = latestUpiRequest(ctx.r, bill.id) ?? notFound('This bill has no UPI QR yet.');
    expireIfDue(ctx.r, q);
    return upiView(ctx.r, q);
  });

  const openRequest = (ctx: Ctx<{ id: string }>, versioned: boolean) => {
    const q = findUpiRequest(ctx.r, ctx.params.id);
    expireIfDue(ctx.r, q);
    if (versioned) ctx.expectVersion(q, 'UPI_CHANGED', UPI_CHANGED);
    if (!OPEN_UPI.includes(q.status)) fail(409, 'UPI_CHANGED', UPI_CHANGED);
    return q;
  };

  api.post('/api/v1/upi/requests/:id/claim', { permission: 'bills.settle' }, (ctx): UpiRequest => {
    const q = openRequest(ctx, false);
    ctx.body.done();
    if (q.status !== 'claimed') {
      Object.assign(q, { status: 'claimed', claimedAt: ctx.now, claimedVia: 'counter' });
      q.version += 1;
    }
    return upiView(ctx.r, q);
  });

  api.post('/api/v1/upi/requests/:id/verify', { permission: 'bills.settle' }, (ctx): UpiRequest => {
    const q = openRequest(ctx, true);
    const typed = ctx.body.optText('utr', { max: 40 });
    const utr = typed === null ? null : typed.replace(/\s/gu, '').toUpperCase();
    if (utr !== null && !UTR.test(utr)) ctx.body.invalid('utr', 'The UTR / UPI transaction ID has 6–35 letters and digits.');
    ctx.body.done();
    const bill = ctx.r.bills.get(q.billId)!;
    unpaidBill(bill);
    requireOpenShift(ctx);
    const amount = Math.min(q.amountMinor, dueOf(bill));
    if (amount > 0) addPayment(ctx.r, bill, upiMethod(ctx.r), amount, null, utr ?? q.reference, ctx.user.id);
    Object.assign(q, { status: 'verified', utr: utr ?? q.reference, verifiedById: ctx.user.id, verifiedAt: ctx.now, verifiedVia: 'counter' });
    q.version += 1;
    afterPayment(ctx, bill);
    return upiView(ctx.r, q);
  });

  for (const action of ['fail', 'cancel'] as const) {
    api.post(`/api/v1/upi/requests/:id/${action}`, { permission: 'bills.settle' }, (ctx): UpiRequest => {
      const q = openRequest(ctx, true);
      const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
      ctx.body.done();
      Object.assign(q, { status: action === 'fail' ? 'failed' : 'cancelled', closeReason: reason });
      q.version += 1;
      return upiView(ctx.r, q);
    });
  }

  // ---- Payment gateways (sandboxes) ----

  api.get('/api/v1/upi/gateways/available', {}, (ctx): GatewayOption[] => {
    const billId = ctx.query.get('billId');
    if (billId) findBill(ctx.r, billId);
    return gatewayOptions(ctx.r);
  });

  api.post('/api/v1/bills/:id/gateway-payment', { permission: 'bills.settle' }, (ctx): GatewayPayment => {
    const bill = findBill(ctx.r, ctx.params.id);
    const provider = ctx.body.text('provider', { required: true });
    const amount = qrAmount(ctx, bill);
    const setup = ctx.r.gateways.find((g) => g.provider === provider) ?? fail(422, 'VALIDATION_FAILED', 'This payment gateway is not set up.', { provider: 'Unknown gateway.' });
    if (!setup.reachable) fail(502, 'GATEWAY_UNREACHABLE', `${setup.label} cannot be reached: the main PC has no internet connection.`);
    const running = ctx.r.gatewayPayments.find((p) => p.billId === bill.id && (OPEN_GATEWAY.includes(p.status) || p.status === 'needs_review'));
    if (running?.status === 'needs_review') fail(409, 'GATEWAY_NEEDS_REVIEW', 'A payment of this bill needs review first.');
    if (running) {
      running.status = 'cancelled';
      running.closeReason = 'A new QR was made';
      running.version += 1;
    }
    const p: GatewayPaymentRecord = {
      id: ctx.r.nextId('gwp'),
      version: 1,
      billId: bill.id,
      provider,
      orderId: `${provider}_order_${String(ctx.r.next(`gw-${provider}`)).padStart(6, '0')}`,
      amountMinor: amount,
      status: 'pending',
      expiresAt: ctx.now + setup.qrMinutes * 60_000,
      resultMessage: null,
      lastError: null,
      bankRef: null,
      providerTxnId: null,
      confirmedAt: null,
      closeReason: null,
      createdById: ctx.user.id,
      createdAt: ctx.now,
      verdict: null,
    };
    ctx.r.gatewayPayments.push(p);
    return gatewayView(ctx.r, p);
  });

  /**
   * Asks the gateway how a payment stands: the sandbox answers what a test
   * set through /dev. A confirmed payment is recorded on the bill once.
   */
  const checkGateway = (ctx: Ctx<unknown>, p: GatewayPaymentRecord): void => {
    const setup = ctx.r.gateways.find((g) => g.provider === p.provider);
    const verdict = p.verdict;
    if (!setup?.reachable) {
      if (OPEN_GATEWAY.includes(p.status)) p.lastError = 'No internet connection.';
      return;
    }
    if (!verdict) return;
    if (verdict.checkError) {
      p.lastError = verdict.checkError;
      return;
    }
    p.lastError = null;
    if (verdict.status === 'pending' || p.status === verdict.status) return;
    if (!OPEN_GATEWAY.includes(p.status) && !(p.status === 'cancelled' && verdict.status === 'success')) return;
    p.version += 1;
    if (verdict.status !== 'success') {
      p.status = verdict.status;
      p.resultMessage = verdict.message ?? (verdict.status === 'failed' ? 'The customer’s bank declined the payment.' : null);
      return;
    }
    p.bankRef = `BNK${String(400000000 + ctx.r.next('gw-bank-ref'))}`;
    p.providerTxnId = `${p.provider}_txn_${p.id}`;
    p.confirmedAt = ctx.now;
    const bill = ctx.r.bills.get(p.billId)!;
    // Money that arrives for a QR nobody waits for any more is a case for a manager.
    if (p.status === 'cancelled' || bill.status !== 'unpaid' || p.amountMinor > dueOf(bill)) {
      p.status = 'needs_review';
      p.resultMessage = verdict.message ?? 'The customer paid after the QR was closed or the bill was settled.';
      return;
    }
    p.status = 'success';
    p.resultMessage = verdict.message;
    addPayment(ctx.r, bill, upiMethod(ctx.r), p.amountMinor, null, p.bankRef, p.createdById);
    afterPayment(ctx, bill);
  };

  api.get('/api/v1/bills/:id/gateway-payment', {}, (ctx): GatewayPayment => {
    const bill = findBill(ctx.r, ctx.params.id);
    const p = latestGatewayPayment(ctx.r, bill.id) ?? notFound('This bill has no gateway payment yet.');
    checkGateway(ctx, p);
    return gatewayView(ctx.r, p);
  });

  api.post('/api/v1/gateway-payments/:id/check', { permission: 'bills.settle' }, (ctx): GatewayPayment => {
    const p = findGatewayPayment(ctx.r, ctx.params.id);
    ctx.body.done();
    checkGateway(ctx, p);
    return gatewayView(ctx.r, p);
  });

  api.post('/api/v1/gateway-payments/:id/cancel', { permission: 'bills.settle' }, (ctx): GatewayPayment => {
    const p = findGatewayPayment(ctx.r, ctx.params.id);
    ctx.expectVersion(p, 'GATEWAY_CHANGED', GATEWAY_CHANGED);
    const reason = ctx.body.text('reason', { required: true, max: 200 }).trim();
    ctx.body.done();
    if (!OPEN_GATEWAY.includes(p.status)) fail(409, 'GATEWAY_CHANGED', GATEWAY_CHANGED);
    p.status = 'cancelled';
    p.closeReason = reason;
    p.version += 1;
    return gatewayView(ctx.r, p);
  });

  // ---- Test controls ----

  /** {status: pending|success|failed|expired|needs_review, message?, checkError?}: what the sandbox answers next. */
  api.post('/dev/gateway-payments/:id', { access: 'open' }, (ctx) => {
    const p = findGatewayPayment(ctx.r, ctx.params.id);
    const status = ctx.body.oneOf('status', ['pending', 'success', 'failed', 'expired', 'needs_review'] as const);
    const message = ctx.body.optText('message', { max: 300 });
    const checkError = ctx.body.optText('checkError', { max: 300 });
    ctx.body.done();
    p.verdict = { status, message, checkError };
    return { id: p.id, verdict: p.verdict };
  });

  /** {reachable?, routed?} of one gateway. */
  api.post('/dev/gateways/:provider', { access: 'open' }, (ctx) => {
    const setup = ctx.r.gateways.find((g) => g.provider === ctx.params.provider) ?? notFound('No such gateway.');
    if (ctx.body.has('reachable')) setup.reachable = ctx.body.bool('reachable');
    if (ctx.body.has('routed')) {
      // One gateway at most is routed.
      const routed = ctx.body.bool('routed');
      for (const g of ctx.r.gateways) if (routed || g === setup) g.routed = routed && g === setup;
    }
    ctx.body.done();
    return gatewayOptions(ctx.r);
  });

  /** Every own UPI QR of a bill, oldest first (`?billId=`): the bill's route shows only the latest. */
  api.get('/dev/upi-requests', { access: 'open' }, (ctx): UpiRequest[] => {
    const billId = ctx.query.get('billId');
    return ctx.r.upiRequests.filter((q) => billId === null || q.billId === billId).map((q) => upiView(ctx.r, q));
  });

  /** {enabled?, vpa?} of the own UPI QR. */
  api.post('/dev/upi', { access: 'open' }, (ctx) => {
    if (ctx.body.has('enabled')) ctx.r.upi.enabled = ctx.body.bool('enabled');
    if (ctx.body.has('vpa')) ctx.r.upi.vpa = ctx.body.text('vpa', { max: 100 });
    ctx.body.done();
    return { enabled: ctx.r.upi.enabled, vpa: ctx.r.upi.vpa };
  });
}
