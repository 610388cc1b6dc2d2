import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('kitchen tickets and settled bills', () => {
  let tpc: TestPc;
  let cashier: Session;
  let kitchen: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo');
    cashier = await tpc.signIn('priya');
    kitchen = await tpc.signIn('ravi');
  });
  after(() => tpc.stop());

  const ticketsOf = async (orderNumber: number, section = '') =>
    (await kitchen.get(`/api/v1/kitchen/tickets?${section ? `section=${section}&` : ''}recentMinutes=30`)).body.filter((t: { orderNumber: number }) => t.orderNumber === orderNumber);

  it('holds, tells and releases through tickets, and routes veg dishes to the veg kitchen while the switch is on', async () => {
    assert.deepEqual((await kitchen.call('PUT', '/api/v1/kitchen/veg-mode', { on: true })).body, { on: true, sectionId: 'ks-veg', sectionName: 'Veg kitchen' });
    let order = (
      await cashier.post('/api/v1/orders', {
        requestId: randomUUID(),
        orderType: 'takeaway',
        items: [{ menuItemId: 'it-paneer-tikka', quantity: 2, modifierIds: ['mod-mild'] }, { menuItemId: 'it-egg-curry', quantity: 1 }],
      })
    ).body;
    const [paneer, egg] = order.items.map((l: { id: string }) => l.id);
    order = (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).body.order;
    assert.deepEqual((await ticketsOf(order.orderNumber, 'ks-veg'))[0].lines.map((l: { itemName: string }) => l.itemName), ['Paneer Tikka']);

    order = (await cashier.post(`/api/v1/orders/${order.id}/items/${egg}/hold`, { expectedVersion: order.version })).body;
    assert.equal(order.holdToTell, true);
    let [first] = await ticketsOf(order.orderNumber);
    assert.deepEqual([first.lines.length, first.heldLines.map((l: { id: string }) => l.id)], [1, [egg]]);
    order = (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).body.order;
    assert.equal(order.holdToTell, false);
    const notice = (await ticketsOf(order.orderNumber)).at(-1);
    assert.deepEqual([notice.lines.length, notice.heldLines.length, notice.batchNo], [0, 1, 2]);

    order = (await cashier.post(`/api/v1/orders/${order.id}/items/${egg}/send`, { requestId: randomUUID(), expectedVersion: order.version })).body.order;
    const release = (await ticketsOf(order.orderNumber)).at(-1);
    assert.deepEqual([release.isRelease, release.lines.map((l: { id: string }) => l.id)], [true, [egg]]);

    [first] = await ticketsOf(order.orderNumber);
    assert.equal((await kitchen.post(`/api/v1/kitchen/tickets/${first.id}/status`, { status: 'ready', section: null })).status, 204);
    order = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual(order.items.map((l: { id: string; status: string }) => [l.id, l.status]), [[paneer, 'ready'], [egg, 'sent']]);
    assert.equal((await cashier.post(`/api/v1/kitchen/lines/${egg}/status`, { status: 'preparing' })).body.error.code, 'FORBIDDEN');
  });

  it('records change, tips and refunds against what was paid', async () => {
    const t7 = (await cashier.get('/api/v1/orders')).body.find((o: { tableName: string }) => o.tableName === 'T7');
    const billId = t7.bill.id;
    let bill = (await cashier.get(`/api/v1/bills/${billId}`)).body;
    assert.match(bill.invoiceNumber, /^ST\/\d{4}-\d{2}\/\d{5}$/);
    assert.equal(bill.status, 'unpaid');
    const over = await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: bill.dueMinor + 100 }] });
    assert.equal(over.body.error.code, 'VALIDATION_FAILED');
    const short = await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: 50000, tenderedMinor: 40000 }] });
    assert.ok(short.body.error.fields['payments.0.tenderedMinor']);
    const upiTender = await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-upi', amountMinor: 50000, tenderedMinor: 50000 }] });
    assert.ok(upiTender.body.error.fields['payments.0.tenderedMinor']);

    bill = (await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-upi', amountMinor: 100000, reference: 'UPI123' }] })).body;
    assert.deepEqual([bill.status, bill.paidMinor, bill.dueMinor], ['unpaid', 100000, bill.totalMinor - 100000]);
    bill = (await cashier.post(`/api/v1/bills/${billId}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: bill.dueMinor, tenderedMinor: bill.dueMinor + 5000 }] })).body;
    assert.equal(bill.status, 'paid');
    const t7free = (await cashier.get('/api/v1/floors')).body.flatMap((f: { tables: unknown[] }) => f.tables).find((t: { name: string }) => t.name === 'T7');
    assert.equal(t7free.openOrder, null, 'the table is free once paid');

    bill = (await cashier.post(`/api/v1/bills/${billId}/tips`, { amountMinor: 5000, methodId: 'pm-cash' })).body;
    assert.deepEqual([bill.tipsMinor, bill.totalMinor - bill.paidMinor], [5000, 0], 'a tip is not part of the bill');

    const refund = (amountMinor: number, approvalToken?: string) => cashier.post(`/api/v1/bills/${billId}/refund`, { methodId: 'pm-cash', amountMinor, reason: 'Cold food', approvalToken });
    assert.equal((await refund(10000)).body.error.code, 'APPROVAL_REQUIRED');
    bill = (await refund(10000, await tpc.approval(cashier, 'bills.refund'))).body;
    assert.deepEqual([bill.status, bill.refundedMinor], ['partially_refunded', 10000]);
    assert.equal((await refund(bill.paidMinor, await tpc.approval(cashier, 'bills.refund'))).body.error.code, 'VALIDATION_FAILED');
    const manager = await tpc.signIn('vikram');
    bill = (await manager.post(`/api/v1/bills/${billId}/refund`, { methodId: 'pm-upi', amountMinor: bill.paidMinor - 10000, reason: 'Cold food' })).body;
    assert.deepEqual([bill.status, bill.payments.map((p: { kind: string }) => p.kind)], ['refunded', ['payment', 'payment', 'refund', 'refund']]);
  });
});
