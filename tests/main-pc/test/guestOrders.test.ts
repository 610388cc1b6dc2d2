import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

const IDLI = { menuItemId: 'it-idli', quantity: 2 };

describe('table QR orders and Food Delivery App orders', () => {
  let tpc: TestPc;
  let priya: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo');
    priya = await tpc.signIn('priya');
  });
  after(() => tpc.stop());

  it('joins a QR order to the table’s running order and sends it; a viewer may not decide', async () => {
    const q = await tpc.dev('POST', '/dev/qr-orders', { tableId: 't-hall-2', items: [IDLI], customerName: 'Guest', notes: 'Less spicy' });
    assert.deepEqual([q.status, q.canDecide, q.tableName], ['received', true, 'T2']);
    assert.equal((await priya.get('/api/v1/qr/status')).body.waitingOrders, 1);
    assert.equal((await (await tpc.signIn('arjun')).post(`/api/v1/qr/orders/${q.id}/accept`)).status, 403);

    const before = (await priya.get('/api/v1/orders/ord-4')).body;
    const accepted = (await priya.post(`/api/v1/qr/orders/${q.id}/accept`)).body;
    assert.deepEqual([accepted.orderId, accepted.canDecide, accepted.bill.state], ['ord-4', false, 'none']);
    const after = (await priya.get('/api/v1/orders/ord-4')).body;
    assert.equal(after.items.length, before.items.length + 1);
    assert.equal(after.items.at(-1).status, 'sent');
    assert.equal((await priya.post(`/api/v1/qr/orders/${q.id}/reject`, { reason: '' })).body.error.code, 'QR_ORDER_DECIDED');

    const free = await tpc.dev('POST', '/dev/qr-orders', { tableId: 't-hall-4', items: [IDLI] });
    const started = (await priya.post(`/api/v1/qr/orders/${free.id}/accept`)).body;
    assert.equal((await priya.get(`/api/v1/orders/${started.orderId}`)).body.tableName, 'T4');
  });

  it('accepts an app delivery order with its rider; the rider’s cash is held once delivered and received at the counter', async () => {
    const app = await tpc.dev('POST', '/dev/shop-orders', { orderType: 'delivery', items: [IDLI], customerName: 'Asha', customerPhone: '98450 33333', address: 'HSR Layout', deliveryFeeMinor: 3000 });
    const status = (await priya.get('/api/v1/shop/status')).body;
    assert.deepEqual([status.waitingOrders, status.waitingDelivery], [1, 1]);
    assert.equal((await priya.post(`/api/v1/shop/orders/${app.id}/accept`, { deliveryPersonId: 'rider-3' })).status, 422, 'an inactive rider');
    const accepted = (await priya.post(`/api/v1/shop/orders/${app.id}/accept`, { deliveryPersonId: 'rider-2' })).body;
    const till = (await priya.get(`/api/v1/orders/${accepted.orderId}`)).body;
    assert.deepEqual([till.orderType, till.notes, till.deliveryPersonName, till.deliveryAddress], ['delivery', `App #${app.number}`, 'Suresh', 'HSR Layout']);
    assert.equal((await priya.get('/api/v1/shop/status')).body.waitingOrders, 0);

    await tpc.dev('POST', `/dev/orders/${till.id}/delivery`, { status: 'delivered' });
    const [cash] = (await priya.get('/api/v1/delivery-persons/cash')).body;
    assert.deepEqual([cash.name, cash.amountMinor, cash.collections.length], ['Suresh', till.subtotalMinor + 3000, 1]);
    assert.deepEqual((await priya.post('/api/v1/delivery-persons/rider-2/cash/receive')).body, []);
  });

  it('leaves a refund when an order paid online is rejected, until it is marked returned', async () => {
    const app = await tpc.dev('POST', '/dev/shop-orders', { orderType: 'pickup', items: [IDLI], paidOnline: { providerLabel: 'PhonePe' } });
    assert.equal(app.advance.amountMinor, app.totalMinor);
    assert.equal((await priya.post(`/api/v1/shop/orders/${app.id}/reject`, { reason: 'Out of batter' })).body.status, 'rejected');
    const [refund] = (await priya.get('/api/v1/shop/refunds')).body;
    assert.deepEqual([refund.number, refund.orderType, refund.refundDueMinor, refund.providerLabel], [app.number, 'pickup', app.totalMinor, 'PhonePe']);
    assert.match(refund.refundReason, /Out of batter/);
    assert.equal((await priya.post(`/api/v1/shop/refunds/${refund.id}/done`, { note: '' })).status, 204);
    assert.deepEqual((await priya.get('/api/v1/shop/refunds')).body, []);
  });

  it('lists web QR orders with the shop’s recent orders and an unpaid reject leaves no refund', async () => {
    const web = await tpc.dev('POST', '/dev/shop-orders', { channel: 'web', orderType: 'pickup', items: [IDLI] });
    assert.equal((await priya.get('/api/v1/shop/status')).body.waitingOrders, 0, 'the QR page’s orders wait on the QR screens');
    const recent = (await priya.get('/api/v1/shop/orders?scope=recent')).body;
    assert.deepEqual(recent.map((o: any) => [o.channel, o.status]), [['web', 'received']]);
    await priya.post(`/api/v1/shop/orders/${web.id}/reject`, { reason: '' });
    assert.deepEqual((await priya.get('/api/v1/shop/refunds')).body, []);
  });
});
