import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

const DOSA = { menuItemId: 'it-masala-dosa', quantity: 2, priceMinor: 14500 };

describe('Swiggy and Zomato orders', () => {
  let tpc: TestPc;
  let priya: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T13:10:00Z', frozen: true });
    priya = await tpc.signIn('priya');
  });
  after(() => tpc.stop());
  const send = (body: Record<string, unknown>) => tpc.dev('POST', '/dev/online-orders', { platform: 'swiggy', items: [DOSA], ...body });
  const open = async () => (await priya.get('/api/v1/online-orders?status=open')).body;

  it('is accepted into a delivery order the kitchen gets, then stepped to the rider', async () => {
    const sent = await send({ customerName: 'Asha', deliveryAddress: '4th Cross', taxMinor: 1450 });
    assert.deepEqual(sent.actions, ['accept', 'reject']);
    assert.equal(sent.acceptBy, '2026-12-14T13:13:00.000Z');
    assert.equal(sent.charges.totalMinor, 29000 + 1450);
    assert.equal((await priya.get('/api/v1/online-orders/summary')).body.newOrders, 1);

    const accepted = await priya.post(`/api/v1/online-orders/${sent.id}/accept`, { prepMinutes: 20 });
    assert.equal(accepted.body.status, 'accepted');
    const till = (await priya.get(`/api/v1/orders/${accepted.body.orderId}`)).body;
    assert.deepEqual([till.orderType, till.source, till.platformOrderNo, till.customerName], ['delivery', 'swiggy', sent.displayNo, 'Asha']);
    assert.deepEqual(till.items.map((l: any) => [l.itemName, l.quantity, l.unitPriceMinor, l.status]), [['Masala Dosa', 2, 14500, 'sent']]);
    assert.equal(accepted.body.orderNumber, till.orderNumber);

    for (const action of ['preparing', 'ready', 'picked_up']) {
      assert.equal((await priya.post(`/api/v1/online-orders/${sent.id}/status`, { action })).body.status, action);
    }
    assert.equal((await priya.get(`/api/v1/orders/${till.id}`)).body.deliveryStatus, 'picked_up');
    assert.deepEqual(await open(), []);
    const done = (await priya.get('/api/v1/online-orders?status=done')).body;
    assert.deepEqual(done.map((o: any) => o.status), ['picked_up', 'delivered']);
  });

  it('expires when the deadline passes, and then can be neither accepted nor rejected', async () => {
    const sent = await send({ acceptInSeconds: 90 });
    await tpc.dev('POST', '/dev/clock', { advanceMs: 89_000 });
    assert.equal((await open())[0].status, 'new');
    await tpc.dev('POST', '/dev/clock', { advanceMs: 1_000 });
    const late = await priya.post(`/api/v1/online-orders/${sent.id}/accept`, { prepMinutes: 20 });
    assert.equal(late.status, 409);
    assert.equal(late.body.error.message, 'The time to accept this order is up.');
    const [expired] = (await priya.get('/api/v1/online-orders?status=done')).body;
    assert.deepEqual([expired.status, expired.actions], ['expired', []]);
    assert.equal((await priya.get('/api/v1/online-orders/summary')).body.newOrders, 0);
  });

  it('refuses an order with unmatched items and a reason shorter than 3 letters', async () => {
    const sent = await send({ items: [DOSA, { name: 'Chef’s special thali', quantity: 1, priceMinor: 30000 }] });
    assert.deepEqual(sent.unmapped, ['Chef’s special thali']);
    assert.equal((await priya.post(`/api/v1/online-orders/${sent.id}/accept`, { prepMinutes: 20 })).body.error.code, 'UNMAPPED_ITEMS');
    assert.equal((await priya.post(`/api/v1/online-orders/${sent.id}/reject`, { reason: 'no' })).status, 422);
    const rejected = await priya.post(`/api/v1/online-orders/${sent.id}/reject`, { reason: 'Out of thali' });
    assert.deepEqual([rejected.body.status, rejected.body.rejectReason], ['rejected', 'Out of thali']);
  });

  it('keeps messages the platform refused until they are sent again', async () => {
    await tpc.dev('POST', '/dev/platform-links/zomato', { refuses: 'Order already cancelled by customer' });
    const sent = await send({ platform: 'zomato' });
    const accepted = (await priya.post(`/api/v1/online-orders/${sent.id}/accept`, { prepMinutes: 15 })).body;
    assert.deepEqual(accepted.sync, [{ kind: 'accept', status: 'failed', lastError: 'Order already cancelled by customer' }]);
    const zomato = (await priya.get('/api/v1/online-orders/settings')).body.platforms.find((p: any) => p.platform === 'zomato');
    assert.equal(zomato.pendingActions, 1);
    await tpc.dev('POST', '/dev/platform-links/zomato', { refuses: null });
    assert.deepEqual((await priya.post(`/api/v1/online-orders/${sent.id}/retry`)).body.sync, []);
  });

  it('cancels an accepted order with its till order, with a manager’s approval for a user who may not cancel', async () => {
    const sent = await send({});
    const { orderId } = (await priya.post(`/api/v1/online-orders/${sent.id}/accept`, { prepMinutes: 20 })).body;
    await tpc.dev('POST', '/dev/staff/priya/permissions', { revoke: ['orders.cancel'] });
    const refused = await priya.post(`/api/v1/online-orders/${sent.id}/cancel`, { reason: 'Kitchen closed' });
    assert.equal(refused.body.error.code, 'APPROVAL_REQUIRED');
    const approvalToken = await tpc.approval(priya, 'orders.cancel');
    const cancelled = (await priya.post(`/api/v1/online-orders/${sent.id}/cancel`, { reason: 'Kitchen closed', approvalToken })).body;
    assert.deepEqual([cancelled.status, cancelled.cancelledBy, cancelled.cancelReason], ['cancelled', 'Priya Nair', 'Kitchen closed']);
    assert.equal((await priya.get(`/api/v1/orders/${orderId}`)).body.status, 'cancelled');
  });
});
