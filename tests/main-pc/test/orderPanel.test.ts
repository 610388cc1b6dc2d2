import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

// The order panel's own calls: merged tables and their one bill, the waiter's bill
// request, a platform order picked up, and who may cancel a whole order.
describe('order panel calls', () => {
  let tpc: TestPc;
  let cashier: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00.000Z', frozen: true });
    cashier = await tpc.signIn('priya');
  });
  after(() => tpc.stop());

  async function open(body: Record<string, unknown>, by = cashier) {
    const reply = await by.post('/api/v1/orders', { requestId: randomUUID(), guests: 2, ...body });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    return reply.body;
  }
  const dineIn = (tableId: string, items = [{ menuItemId: 'it-butter-naan', quantity: 2 }]) => open({ orderType: 'dine_in', tableId, items });
  const sendAll = async (order: { id: string; version: number }) =>
    (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).body.order;

  it('bills merged tables once, on one bill, and answers a repeat of the same request alike', async () => {
    const a = await sendAll(await dineIn('t-hall-3'));
    const b = await dineIn('t-hall-4', [{ menuItemId: 'it-dal-makhani', quantity: 1 }]);
    tpc.pc.restaurant.mergeGroups.push({ id: 'mg-1', orderIds: [a.id, b.id], billId: null });

    const group = await cashier.get(`/api/v1/orders/${a.id}/merge-group`);
    assert.deepEqual(group.body, { members: [{ tableName: 'T3' }, { tableName: 'T4' }], combined: null, subtotalMinor: 12000 + 24000 });
    const waiting = await cashier.post(`/api/v1/orders/${a.id}/bill-merged-tables`, { requestId: randomUUID() });
    assert.deepEqual([waiting.status, waiting.body.error.code], [409, 'ITEMS_NOT_SENT'], 'T4 has food the kitchen never saw');

    await sendAll(b);
    const requestId = randomUUID();
    const first = await cashier.post(`/api/v1/orders/${a.id}/bill-merged-tables`, { requestId });
    const again = await cashier.post(`/api/v1/orders/${a.id}/bill-merged-tables`, { requestId });
    assert.equal(first.status, 200, JSON.stringify(first.body));
    assert.deepEqual(again.body, first.body);
    const [orderA, orderB] = await Promise.all([a, b].map(async (o) => (await cashier.get(`/api/v1/orders/${o.id}`)).body));
    assert.equal(orderA.bill.id, orderB.bill.id, 'one bill for both tables');
    assert.equal(first.body.combined.invoiceNumber, orderA.bill.invoiceNumber);
    assert.equal((await cashier.get(`/api/v1/bills/${orderA.bill.id}`)).body.subtotalMinor, 36000);

    const unmerged = await cashier.get(`/api/v1/orders/${(await dineIn('t-hall-6')).id}/merge-group`);
    assert.deepEqual([unmerged.status, unmerged.body], [200, null]);
  });

  it('takes a waiter’s bill request once the food is sent, and lets it be taken back while it waits', async () => {
    const waiter = await tpc.signIn('arjun');
    const order = await dineIn('t-hall-3');
    const early = await waiter.post(`/api/v1/orders/${order.id}/bill-request`, {});
    assert.deepEqual([early.status, early.body.error.code], [409, 'ITEMS_NOT_SENT']);
    await sendAll(order);
    const events = await tpc.listen(cashier);
    assert.equal((await waiter.post(`/api/v1/orders/${order.id}/bill-request`, {})).status, 204);
    await events.next((m) => m.kind === 'bill_requests.changed');
    events.close();
    const asked = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual([asked.billRequest.status, asked.serviceStatus], ['pending', 'bill_requested']);
    const twice = await waiter.post(`/api/v1/orders/${order.id}/bill-request`, {});
    assert.equal(twice.body.error.code, 'ALREADY_REQUESTED');

    assert.equal((await waiter.post(`/api/v1/bill-requests/${asked.billRequest.id}/cancel`, { reason: '' })).status, 204);
    const after = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual([after.billRequest.status, after.version > asked.version], ['cancelled', true]);
    const gone = await waiter.post(`/api/v1/bill-requests/${asked.billRequest.id}/cancel`, { reason: '' });
    assert.equal(gone.body.error.code, 'REQUEST_DECIDED');
  });

  it('charges a platform order to the platform once everything is served, and completes it', async () => {
    const kitchen = await tpc.signIn('ravi');
    let order = await open({
      orderType: 'delivery',
      platformId: 'dp-swiggy',
      platformOrderNo: 'SW-881',
      items: [{ menuItemId: 'it-butter-naan', quantity: 2 }],
    });
    order = await sendAll(order);
    const early = await cashier.post(`/api/v1/orders/${order.id}/charge-platform`, {});
    assert.deepEqual([early.status, early.body.error.code], [409, 'NOT_SERVED']);
    for (const status of ['preparing', 'ready', 'served']) {
      assert.equal((await kitchen.post(`/api/v1/kitchen/lines/${order.items[0].id}/status`, { status })).status, 204);
    }
    const waiter = await tpc.signIn('arjun');
    assert.equal((await waiter.post(`/api/v1/orders/${order.id}/charge-platform`, {})).status, 403);
    const done = await cashier.post(`/api/v1/orders/${order.id}/charge-platform`, {});
    assert.equal(done.status, 200, JSON.stringify(done.body));
    assert.deepEqual([done.body.status, done.body.bill.status, done.body.bill.paidMinor], ['completed', 'paid', done.body.bill.totalMinor]);
    const direct = await dineIn('t-hall-3');
    assert.equal((await cashier.post(`/api/v1/orders/${direct.id}/charge-platform`, {})).body.error.code, 'NOT_PLATFORM_ORDER');
  });

  it('cancels a whole order only for those who may cancel orders, against its current version', async () => {
    const order = await sendAll(await dineIn('t-hall-3'));
    const waiter = await tpc.signIn('arjun');
    const refused = await waiter.post(`/api/v1/orders/${order.id}/cancel`, { expectedVersion: order.version, reason: '' });
    assert.deepEqual([refused.status, refused.body.error.code], [403, 'FORBIDDEN']);
    const stale = await cashier.post(`/api/v1/orders/${order.id}/cancel`, { expectedVersion: order.version - 1, reason: '' });
    assert.equal(stale.body.error.code, 'ORDER_CHANGED');
    const cancelled = await cashier.post(`/api/v1/orders/${order.id}/cancel`, { expectedVersion: order.version, reason: '' });
    assert.equal(cancelled.body.status, 'cancelled');
  });
});
