import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { send, TestPc, type Session } from './client.ts';

// What a test reads of the restaurant's money through /dev: each payment with
// the press that recorded it and the shift it counts in, each bill with the
// orders and dishes it bills, the merge groups, and faults taken away one by one.
describe('the money the main PC holds, as /dev shows it', () => {
  let tpc: TestPc;
  let cashier: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00Z', frozen: true });
    cashier = await tpc.signIn('priya');
  });
  after(() => tpc.stop());

  const billOf = async (orderId: string) => (await cashier.get(`/api/v1/orders/${orderId}`)).body.bill;
  const devBill = async (id: string) => ((await tpc.dev('GET', '/dev/bills')) as { id: string }[]).find((b) => b.id === id) as any;

  it('a payment sent twice with one requestId is one payment with that id, in the presser’s shift; a UPI verify has none', async () => {
    const { id: billId } = await billOf('ord-7');
    const requestId = randomUUID();
    const pay = () => cashier.post(`/api/v1/bills/${billId}/payments`, { requestId, payments: [{ methodId: 'pm-cash', amountMinor: 50000, tenderedMinor: 60000 }] });
    assert.equal((await pay()).status, 200);
    assert.equal((await pay()).status, 200, 'the repeat is answered');
    const qr = (await cashier.post(`/api/v1/bills/${billId}/upi`, { amountMinor: 10000 })).body;
    assert.equal((await cashier.post(`/api/v1/upi/requests/${qr.id}/verify`, { expectedVersion: qr.version })).status, 200);

    const bill = await devBill(billId);
    assert.deepEqual(
      bill.payments.map((p: any) => [p.kind, p.methodName, p.amountMinor, p.tenderedMinor, p.byId, p.requestId]),
      [
        ['payment', 'Cash', 50000, 60000, 'u-cashier', requestId],
        ['payment', 'UPI', 10000, null, 'u-cashier', null],
      ],
    );
    const shifts = await tpc.dev('GET', '/dev/shifts');
    const priyas = shifts.find((s: any) => s.staffId === 'u-cashier' && s.closedAt === null);
    assert.ok(bill.payments.every((p: any) => p.shiftId === priyas.id));
    const here = priyas.payments.filter((p: any) => p.billId === billId);
    assert.deepEqual(here.map((p: any) => [p.methodName, p.amountMinor, p.requestId]), [
      ['Cash', 50000, requestId],
      ['UPI', 10000, null],
    ]);
    assert.deepEqual([bill.status, bill.paidMinor, bill.dueMinor], ['unpaid', 60000, bill.totalMinor - 60000]);
  });

  it('a merged bill holds the dishes of both orders by line; each order and the group point to it', async () => {
    assert.equal((await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] })).status, 204);
    const [groupBefore] = await tpc.dev('GET', '/dev/merge-groups');
    assert.deepEqual([groupBefore.orderIds, groupBefore.billId], [['ord-4', 'ord-6'], null]);
    assert.equal((await cashier.post('/api/v1/orders/ord-4/bill-merged-tables', { requestId: randomUUID() })).status, 200);

    const orders = (await tpc.dev('GET', '/dev/orders')) as any[];
    const [four, six] = ['ord-4', 'ord-6'].map((id) => orders.find((o) => o.id === id));
    assert.ok(four.billId);
    assert.equal(six.billId, four.billId);
    const [group] = await tpc.dev('GET', '/dev/merge-groups');
    assert.equal(group.billId, four.billId);
    const bill = await devBill(four.billId);
    assert.deepEqual(bill.orderIds.sort(), ['ord-4', 'ord-6']);
    const live = (o: any) => o.lines.filter((l: any) => l.status !== 'cancelled' && !l.held).map((l: any) => [o.id, l.id, l.itemName, l.quantity]);
    assert.deepEqual(
      bill.lines.map((l: any) => [l.orderId, l.lineId, l.itemName, l.quantity]),
      [...live(four), ...live(six)],
    );
  });

  it('takes one fault away, used or not, and leaves the others', async () => {
    const first = await tpc.dev('POST', '/dev/faults', { path: '/api/v1/bills/:id/payments', drop: true });
    const second = await tpc.dev('POST', '/dev/faults', { path: '/api/v1/orders', status: 503 });
    const left = await tpc.dev('DELETE', `/dev/faults/${first.id}`);
    assert.deepEqual(left.faults.map((f: any) => f.id), [second.id]);
    const again = await send(tpc.port, 'DELETE', `/dev/faults/${first.id}`, undefined, { 'X-Dev-Control': 'test-control-token' });
    assert.deepEqual([again.status, again.body.error.code], [404, 'NOT_FOUND']);
    const { id: billId } = await billOf('ord-7');
    const paid = await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: 1000 }] });
    assert.equal(paid.status, 200, 'the fault taken away no longer fires');
  });
});
