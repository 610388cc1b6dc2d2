import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

// Shifts, the own UPI QR, the sandbox gateways and the bill on WhatsApp.
describe('shifts, UPI, gateways and WhatsApp', () => {
  let tpc: TestPc;
  let cashier: Session;
  let manager: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00Z', frozen: true });
    cashier = await tpc.signIn('priya');
    manager = await tpc.signIn('vikram');
  });
  after(() => tpc.stop());

  /** The unpaid bill of T7 (ord-7). */
  const t7Bill = async () => (await cashier.get('/api/v1/bills/' + (await cashier.get('/api/v1/orders/ord-7')).body.bill.id)).body;
  const clock = (advanceMs: number) => tpc.dev('POST', '/dev/clock', { advanceMs });

  it('takes payments only in an open shift and counts them in its drawer', async () => {
    const bill = await t7Bill();
    assert.equal((await cashier.get('/api/v1/shifts/current')).body.shift.openingCashMinor, 200000);
    assert.deepEqual((await manager.get('/api/v1/shifts/current')).body, { shift: null });
    const pay = (s: Session, amountMinor: number, tenderedMinor?: number) =>
      s.post(`/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor, tenderedMinor }] });
    const refused = await pay(manager, 10000);
    assert.deepEqual([refused.status, refused.body.error.code, refused.body.error.message], [409, 'NO_OPEN_SHIFT', 'Open your shift first.']);

    const opened = (await manager.post('/api/v1/shifts', { openingCashMinor: 0 })).body.shift;
    assert.equal((await manager.post('/api/v1/shifts', { openingCashMinor: 0 })).body.error.code, 'SHIFT_OPEN');
    assert.equal((await pay(manager, 10000, 50000)).status, 200);
    await manager.post(`/api/v1/shifts/${opened.id}/cash`, { kind: 'out', amountMinor: 2500, reason: 'Vegetables' });
    const report = (await manager.post(`/api/v1/shifts/${opened.id}/close`, { countedCashMinor: 7000, notes: '' })).body;
    assert.deepEqual(
      [report.cashPaymentsMinor, report.cashOutMinor, report.expectedCashMinor, report.shift.differenceMinor, report.methods],
      [10000, 2500, 7500, -500, [{ methodName: 'Cash', count: 1, paymentsMinor: 10000, refundsMinor: 0 }]],
    );
    assert.equal((await pay(manager, 100)).body.error.code, 'NO_OPEN_SHIFT', 'a closed shift takes no more payments');
    assert.equal((await cashier.get(`/api/v1/shifts/${opened.id}`)).body.error.code, 'FORBIDDEN', 'another cashier’s drawer is not hers');
  });

  it('puts credit on the customer’s account within its limit and leaves a rider’s collection with the rider', async () => {
    const customerOn = async (orderId: string, customerId: string) => {
      const order = (await cashier.get(`/api/v1/orders/${orderId}`)).body;
      return (await cashier.post(`/api/v1/orders/${orderId}/customer`, { expectedVersion: order.version, customerId })).body;
    };
    const credit = (s: Session, billId: string, amountMinor: number) =>
      s.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-credit', amountMinor }] });
    const bill = await t7Bill();

    await customerOn('ord-7', 'cust-2');
    assert.equal((await credit(cashier, bill.id, 1000)).body.error.code, 'CREDIT_OFF');
    const small = (await manager.post('/api/v1/customers', { name: 'Tiny Limit', phone: '90000 00001', creditEnabled: true, creditLimitMinor: 100000 })).body.customer;
    await customerOn('ord-7', small.id);
    const over = await credit(cashier, bill.id, bill.dueMinor);
    assert.deepEqual([over.body.error.code, over.body.error.message], ['CREDIT_LIMIT', "This is over Tiny Limit's credit limit."]);
    await customerOn('ord-7', 'cust-1');
    const paid = (await credit(cashier, bill.id, bill.dueMinor)).body;
    assert.equal(paid.status, 'paid');
    assert.equal((await cashier.get('/api/v1/customers/cust-1')).body.customer.balanceMinor, 120000 + bill.dueMinor);
    assert.equal((await cashier.get(`/api/v1/customers/${small.id}`)).body.customer.balanceMinor, 0, 'a refused credit leaves the account alone');

    const ord12 = (await cashier.get('/api/v1/orders/ord-12')).body;
    const delivery = (await cashier.post('/api/v1/orders/ord-12/bill', { requestId: randomUUID(), expectedVersion: ord12.version, serviceCharge: false })).body;
    await cashier.post(`/api/v1/bills/${delivery.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-rider', amountMinor: delivery.dueMinor }] });
    const held = (await cashier.get('/api/v1/delivery-persons/cash')).body;
    assert.deepEqual(held.map((h: { name: string; amountMinor: number }) => [h.name, h.amountMinor]), [['Ramesh', delivery.dueMinor]]);
  });

  it('walks a UPI QR from waiting through claimed to verified, and records the payment once', async () => {
    const bill = await t7Bill();
    assert.deepEqual((await cashier.get('/api/v1/settings/upi')).body, { enabled: true, vpa: 'saffrontable@okaxis' });
    assert.equal((await cashier.get(`/api/v1/bills/${bill.id}/upi`)).status, 404);
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/upi`, { amountMinor: bill.dueMinor + 1 })).body.error.code, 'VALIDATION_FAILED');
    const part = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, { amountMinor: 50000 })).body;
    assert.deepEqual([part.status, part.amountMinor, part.expiresAt, part.provider], ['waiting', 50000, '2026-12-14T07:35:00.000Z', '']);
    assert.match(part.qrSvg, /^<svg [^>]*>.*<\/svg>$/s);
    assert.match(part.uri, /^upi:\/\/pay\?pa=saffrontable%40okaxis&.*am=500.00/);

    let q = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    assert.equal(q.amountMinor, bill.dueMinor, 'an empty body asks for the whole due');
    assert.equal((await cashier.post(`/api/v1/upi/requests/${part.id}/claim`, {})).body.error.code, 'UPI_CHANGED', 'a new QR closes the old one');

    q = (await cashier.post(`/api/v1/upi/requests/${q.id}/claim`, {})).body;
    assert.equal(q.status, 'claimed');
    const stale = await cashier.post(`/api/v1/upi/requests/${q.id}/verify`, { expectedVersion: q.version - 1 });
    assert.equal(stale.body.error.code, 'UPI_CHANGED');
    assert.ok((await cashier.post(`/api/v1/upi/requests/${q.id}/verify`, { expectedVersion: q.version, utr: 'ab 12' })).body.error.fields.utr);
    q = (await cashier.post(`/api/v1/upi/requests/${q.id}/verify`, { expectedVersion: q.version, utr: 'axis 4123 4567 8901' })).body;
    assert.deepEqual([q.status, q.utr, q.verifiedByName, q.billStatus, q.billDueMinor], ['verified', 'AXIS412345678901', 'Priya Nair', 'paid', 0]);
    const paid = (await cashier.get(`/api/v1/bills/${bill.id}`)).body;
    assert.deepEqual(paid.payments.map((p: { methodName: string; amountMinor: number; reference: string }) => [p.methodName, p.amountMinor, p.reference]), [['UPI', bill.dueMinor, 'AXIS412345678901']]);
    assert.equal((await cashier.post(`/api/v1/upi/requests/${q.id}/verify`, { expectedVersion: q.version })).body.error.code, 'UPI_CHANGED');
  });

  it('lets a QR expire with the clock, still verifiable, and closes one as failed or cancelled', async () => {
    const bill = await t7Bill();
    let q = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    await clock(5 * 60_000);
    q = (await cashier.get(`/api/v1/bills/${bill.id}/upi`)).body;
    assert.equal(q.status, 'expired');
    const failed = (await cashier.post(`/api/v1/upi/requests/${q.id}/fail`, { expectedVersion: q.version, reason: 'Not received in the bank' })).body;
    assert.deepEqual([failed.status, failed.closeReason], ['failed', 'Not received in the bank']);

    q = (await cashier.post(`/api/v1/bills/${bill.id}/upi`, {})).body;
    await clock(6 * 60_000);
    q = (await cashier.get(`/api/v1/bills/${bill.id}/upi`)).body;
    const verified = (await cashier.post(`/api/v1/upi/requests/${q.id}/verify`, { expectedVersion: q.version })).body;
    assert.deepEqual([verified.status, verified.utr], ['verified', q.reference], 'an expired QR can still be verified; without a UTR its reference stands');
  });

  it('confirms a gateway payment when the sandbox says so, once, and sends the rest to review', async () => {
    const bill = await t7Bill();
    assert.deepEqual((await cashier.get(`/api/v1/upi/gateways/available?billId=${bill.id}`)).body, [
      { provider: 'paynest', label: 'PayNest', reachable: true, routed: true },
      { provider: 'tezpay', label: 'TezPay', reachable: true, routed: false },
    ]);
    let p = (await cashier.post(`/api/v1/bills/${bill.id}/gateway-payment`, { provider: 'paynest' })).body;
    assert.deepEqual([p.status, p.environment, p.amountMinor, p.providerLabel], ['pending', 'sandbox', bill.dueMinor, 'PayNest']);
    await clock(11 * 60_000);
    assert.equal((await cashier.get(`/api/v1/bills/${bill.id}/gateway-payment`)).body.status, 'pending', 'past its expiry the gateway still decides');

    await tpc.dev('POST', `/dev/gateway-payments/${p.id}`, { status: 'pending', checkError: 'PayNest did not answer in time.' });
    assert.equal((await cashier.post(`/api/v1/gateway-payments/${p.id}/check`, {})).body.lastError, 'PayNest did not answer in time.');
    await tpc.dev('POST', `/dev/gateway-payments/${p.id}`, { status: 'success' });
    p = (await cashier.get(`/api/v1/bills/${bill.id}/gateway-payment`)).body;
    p = (await cashier.get(`/api/v1/bills/${bill.id}/gateway-payment`)).body;
    assert.deepEqual([p.status, p.billStatus, p.lastError], ['success', 'paid', null]);
    assert.match(p.bankRef, /^BNK\d+$/);
    const paid = (await cashier.get(`/api/v1/bills/${bill.id}`)).body;
    assert.equal(paid.payments.length, 1, 'two polls that see the success record one payment');

    // A fresh bill: a cancelled QR paid anyway needs review; an offline gateway makes no QR.
    const order = (await cashier.get('/api/v1/orders/ord-6')).body;
    const next = (await cashier.post('/api/v1/orders/ord-6/bill', { requestId: randomUUID(), expectedVersion: order.version, serviceCharge: false })).body;
    let q = (await cashier.post(`/api/v1/bills/${next.id}/gateway-payment`, { provider: 'tezpay', amountMinor: 10000 })).body;
    q = (await cashier.post(`/api/v1/gateway-payments/${q.id}/cancel`, { expectedVersion: q.version, reason: 'Cancelled at the counter' })).body;
    await tpc.dev('POST', `/dev/gateway-payments/${q.id}`, { status: 'success' });
    q = (await cashier.post(`/api/v1/gateway-payments/${q.id}/check`, {})).body;
    assert.equal(q.status, 'needs_review');
    assert.equal((await cashier.get(`/api/v1/bills/${next.id}`)).body.paidMinor, 0);
    assert.equal((await cashier.post(`/api/v1/bills/${next.id}/gateway-payment`, { provider: 'paynest' })).body.error.code, 'GATEWAY_NEEDS_REVIEW');
    await tpc.dev('POST', '/dev/gateways/tezpay', { reachable: false });
    assert.equal((await cashier.post(`/api/v1/bills/${next.id}/gateway-payment`, { provider: 'tezpay' })).body.error.code, 'GATEWAY_UNREACHABLE');
  });

  it('sends the bill on WhatsApp, follows the message with the clock, retries a failure, and keeps feedback', async () => {
    const bill = await t7Bill();
    assert.deepEqual((await cashier.get('/api/v1/whatsapp/status')).body, { canSendReceipts: true });
    assert.equal((await cashier.post(`/api/v1/bills/${bill.id}/whatsapp`, { phone: ' 98450 12345 ', resend: false })).status, 204);
    await cashier.post(`/api/v1/bills/${bill.id}/whatsapp`, { phone: '12345', resend: false });
    const list = async () => (await cashier.get(`/api/v1/bills/${bill.id}/whatsapp`)).body;
    assert.deepEqual((await list()).map((m: { phone: string; status: string; errorCode: string | null }) => [m.phone, m.status, m.errorCode]), [
      ['98450 12345', 'queued', null],
      ['12345', 'failed', '131026'],
    ]);
    await clock(3000);
    const [sent, bad] = await list();
    assert.equal(sent.status, 'delivered');
    assert.equal((await cashier.post(`/api/v1/whatsapp/messages/${bad.id}/retry`, {})).status, 204);
    await tpc.dev('POST', `/dev/whatsapp/messages/${bad.id}`, { status: 'failed', errorCode: '131050', statusText: 'The customer stopped messages.' });
    assert.equal((await list())[1].statusText, 'The customer stopped messages.');
    assert.equal((await cashier.post(`/api/v1/whatsapp/messages/${bad.id}/retry`, {})).body.error.code, 'RETRY_REFUSED');

    assert.ok((await cashier.post('/api/v1/feedback', { billId: bill.id, rating: 6, comment: '' })).body.error.fields.rating);
    assert.equal((await cashier.post('/api/v1/feedback', { billId: bill.id, rating: 5, comment: 'Lovely dosa' })).status, 204);
  });
});
