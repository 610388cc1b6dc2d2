import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('bill requests at the counter', () => {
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
  const active = async (s: Session) => (await s.get('/api/v1/bill-requests?status=active')).body;

  it('lists the seeded request and a waiter’s new one with their table, waiter, items and amount', async () => {
    const seeded = await active(priya);
    assert.deepEqual(
      seeded.map((b: any) => [b.tableName, b.orderNumber, b.requestedByName, b.status, b.orderStatus]),
      [['G3', 1008, 'Arjun Das', 'pending', 'bill_requested']],
    );
    const asked = await tpc.dev('POST', '/dev/bill-requests', { orderId: 'ord-4' });
    assert.equal(asked.tableName, 'T2');
    assert.equal(asked.requestedByName, 'Arjun Das');
    const order = (await priya.get('/api/v1/orders/ord-4')).body;
    assert.equal(asked.itemCount, order.itemCount);
    assert.equal(asked.amountMinor, order.subtotalMinor);
    assert.equal(order.serviceStatus, 'bill_requested');
    assert.equal((await active(priya)).length, 2);
    // Only those who settle bills see them.
    assert.equal((await (await tpc.signIn('arjun')).get('/api/v1/bill-requests?status=active')).status, 403);
  });

  it('is taken by one cashier; another gets BILL_REQUEST_TAKEN and still sees who bills it', async () => {
    const [request] = await active(priya);
    const listener = await tpc.listen(priya);
    assert.equal((await priya.post(`/api/v1/bill-requests/${request.id}/accept`)).status, 204);
    await listener.next((m) => m.kind === 'bill_requests.changed' && m.id === request.id);
    listener.close();
    assert.equal((await priya.post(`/api/v1/bill-requests/${request.id}/accept`)).status, 204, 'the same cashier again');
    const other = await tpc.signIn('vikram');
    const taken = await other.post(`/api/v1/bill-requests/${request.id}/accept`);
    assert.equal(taken.status, 409);
    assert.equal(taken.body.error.code, 'BILL_REQUEST_TAKEN');
    assert.match(taken.body.error.message, /Priya/);
    const [shown] = await active(other);
    assert.equal(shown.status, 'accepted');
    assert.equal(shown.acceptedByName, 'Priya Nair');
  });

  it('is turned down only with a reason, and then leaves the list and the table', async () => {
    const [request] = await active(priya);
    const blank = await priya.post(`/api/v1/bill-requests/${request.id}/reject`, { reason: '  ' });
    assert.equal(blank.status, 422);
    assert.equal((await priya.post(`/api/v1/bill-requests/${request.id}/reject`, { reason: 'Guests ordered dessert' })).status, 204);
    assert.deepEqual(await active(priya), []);
    assert.notEqual((await priya.get('/api/v1/orders/ord-8')).body.serviceStatus, 'bill_requested');
    assert.equal((await priya.post(`/api/v1/bill-requests/${request.id}/accept`)).body.error.code, 'REQUEST_CLOSED');
  });
});
