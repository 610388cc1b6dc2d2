import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('the delivery charge of an order', () => {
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

  async function appDelivery() {
    const app = await tpc.dev('POST', '/dev/shop-orders', {
      orderType: 'delivery',
      items: [{ menuItemId: 'it-idli', quantity: 1 }],
      deliveryFeeMinor: 4000,
      distanceM: 3200,
      directionsUrl: 'https://maps.example/route?to=HSR',
    });
    const { orderId } = (await priya.post(`/api/v1/shop/orders/${app.id}/accept`)).body;
    return (await priya.get(`/api/v1/orders/${orderId}`)).body;
  }
  const override = (order: { id: string; version: number }, body: Record<string, unknown>) =>
    priya.post(`/api/v1/delivery-fee/override/${order.id}`, { expectedVersion: order.version, requestId: randomUUID(), ...body });

  it('tells how an accepted app order’s charge came about', async () => {
    const order = await appDelivery();
    const { details } = (await priya.get(`/api/v1/delivery-fee/orders/${order.id}`)).body;
    assert.deepEqual(details, {
      feeMinor: 4000,
      byDistance: true,
      distanceText: '3.2 km',
      ruleLabel: 'Distance slabs',
      discountMinor: 0,
      ruleFeeMinor: 4000,
      changes: [],
      directionsUrl: 'https://maps.example/route?to=HSR',
    });
  });

  it('changes the charge by hand with a manager’s approval and keeps who, from, to and why', async () => {
    const order = await appDelivery();
    const unapproved = await override(order, { newFeeMinor: 2500, reason: 'Regular customer' });
    assert.equal(unapproved.body.error.code, 'APPROVAL_REQUIRED');
    assert.match(unapproved.body.error.message, /\(delivery\.fee_override\)/);
    const approvalToken = await tpc.approval(priya, 'delivery.fee_override');
    const changed = await override(order, { newFeeMinor: 2500, reason: 'Regular customer', approvalToken });
    assert.equal(changed.status, 200);
    assert.equal(changed.body.version, order.version + 1);
    const { details } = (await priya.get(`/api/v1/delivery-fee/orders/${order.id}`)).body;
    assert.equal(details.feeMinor, 2500);
    assert.deepEqual(details.changes, [{ fromMinor: 4000, toMinor: 2500, by: 'Priya Nair', approvedBy: 'Vikram Shah', reason: 'Regular customer' }]);
    assert.equal((await override(order, { newFeeMinor: 2000, reason: 'Again' })).body.error.code, 'ORDER_CHANGED');
  });

  it('refuses the same charge, a charge above the limit, and any change once the rider has the order', async () => {
    const order = await appDelivery();
    const vikram = await tpc.signIn('vikram');
    const as = (s: Session, o: { id: string; version: number }, body: Record<string, unknown>) =>
      s.post(`/api/v1/delivery-fee/override/${o.id}`, { expectedVersion: o.version, requestId: randomUUID(), ...body });
    assert.equal((await as(vikram, order, { newFeeMinor: 4000, reason: 'Same' })).body.error.code, 'SAME_CHARGE');
    assert.equal((await as(vikram, order, { newFeeMinor: 30_001, reason: 'Too far' })).status, 422);
    await tpc.dev('POST', `/dev/orders/${order.id}/delivery`, { status: 'picked_up' });
    const moved = (await vikram.get(`/api/v1/orders/${order.id}`)).body;
    assert.equal((await as(vikram, moved, { newFeeMinor: 1000, reason: 'Late' })).body.error.code, 'DELIVERY_STARTED');
  });
});
