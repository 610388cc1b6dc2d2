import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

const NOW = '2026-12-14T07:40:00.000Z';

describe('customers, delivery persons, bookings and new orders', () => {
  let tpc: TestPc;
  let cashier: Session;
  let seq = 0;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: NOW, frozen: true });
    cashier = await tpc.signIn('priya');
    seq = (await tpc.dev('GET', '/dev/notices')).length;
  });
  after(() => tpc.stop());

  async function notices() {
    const all = await tpc.dev('GET', `/dev/notices?since=${seq}`);
    seq += all.length;
    return all.map((n: { kind: string; id?: string }) => `${n.kind} ${n.id ?? ''}`.trim());
  }
  const search = async (text: string) => (await cashier.get(`/api/v1/customers?${new URLSearchParams({ search: text })}`)).body.map((c: { name: string }) => c.name);
  const create = (session: Session, body: Record<string, unknown>) => session.post('/api/v1/orders', { requestId: randomUUID(), ...body });
  const order = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;

  it('finds customers by any part of the name or the phone’s digits, however the phone is spaced', async () => {
    assert.deepEqual(await search('MEN'), ['Kavya Menon']);
    assert.deepEqual(await search('9845012'), ['Kavya Menon']);
    assert.deepEqual(await search('98860 445'), ['Sneha Iyer']);
    await cashier.post('/api/v1/customers', { name: 'Snacks a&b #1', phone: '' });
    assert.deepEqual(await search('a&b #1'), ['Snacks a&b #1']);
    const all = (await cashier.get('/api/v1/customers')).body;
    assert.equal(all.length, 7);
    const kavya = all.find((c: { name: string }) => c.name === 'Kavya Menon');
    // 14 orders before the book came here, and this morning's settled takeaway.
    assert.deepEqual([kavya.orderCount, kavya.balanceMinor, kavya.creditEnabled, kavya.creditLimitMinor], [15, 120000, true, 500000]);
    assert.equal((await (await tpc.signIn('ravi')).get('/api/v1/customers')).status, 403);
  });

  it('adds a customer, checks each field, and keeps credit and rates for those allowed them', async () => {
    const bad = await cashier.post('/api/v1/customers', { name: ' ', phone: 'call me', email: 'kavya@', birthday: '02-30', anniversary: '1999-10-30' });
    assert.equal(bad.status, 422);
    assert.deepEqual(Object.keys(bad.body.error.fields).sort(), ['birthday', 'email', 'name', 'phone']);

    const saved = await cashier.post('/api/v1/customers', { name: 'Nikhil Rao', phone: '90000 12121', email: '', address: 'HSR Layout', notes: '', birthday: '02-29', priceTypeId: '' });
    assert.equal(saved.status, 200, JSON.stringify(saved.body));
    assert.deepEqual([saved.body.customer.name, saved.body.customer.birthday, saved.body.customer.priceTypeId, saved.body.customer.orderCount], ['Nikhil Rao', '02-29', null, 0]);
    assert.deepEqual(await search('nikhil'), ['Nikhil Rao']);

    // A cashier may not open credit; a manager may, with a limit or without one, never both.
    assert.equal((await cashier.post('/api/v1/customers', { name: 'Credit Ask', phone: '', creditEnabled: true, noCreditLimit: true })).status, 403);
    const manager = await tpc.signIn('vikram');
    const limited = await manager.post('/api/v1/customers', { name: 'Limited', phone: '', creditEnabled: true, creditLimitMinor: 500000, priceTypeId: 'pt-corporate' });
    assert.deepEqual([limited.body.customer.creditEnabled, limited.body.customer.creditLimitMinor, limited.body.customer.priceTypeId], [true, 500000, 'pt-corporate']);
    const open = await manager.post('/api/v1/customers', { name: 'Open', phone: '', creditEnabled: true, noCreditLimit: true });
    assert.deepEqual([open.body.customer.creditEnabled, open.body.customer.creditLimitMinor], [true, null]);
    const both = await manager.post('/api/v1/customers', { name: 'Both', phone: '', creditEnabled: true, noCreditLimit: true, creditLimitMinor: 100 });
    assert.deepEqual(Object.keys(both.body.error.fields), ['creditLimitMinor']);
    assert.equal((await manager.post('/api/v1/customers', { name: 'Old rate', phone: '', priceTypeId: 'pt-wedding' })).body.error.fields.priceTypeId, 'Choose one of the customer types.');

    // A waiter takes orders, so may add a customer, but gives no rate.
    const waiter = await tpc.signIn('arjun');
    assert.equal((await waiter.post('/api/v1/customers', { name: 'Walk-in regular', phone: '91234 56789' })).status, 200);
    assert.equal((await waiter.post('/api/v1/customers', { name: 'Rated', phone: '', priceTypeId: 'pt-staff' })).status, 403);
  });

  it('opens takeaway, delivery and platform orders with their people, and refuses what does not fit', async () => {
    const sneha = (await cashier.get('/api/v1/customers?search=Sneha')).body[0];
    const riders = (await cashier.get('/api/v1/delivery-persons')).body;
    assert.deepEqual(
      riders.map((p: { name: string; isActive: boolean; openOrders: number }) => [p.name, p.isActive, p.openOrders]),
      [['Ramesh', true, 1], ['Suresh', true, 0], ['Imran', false, 0]],
    );

    const delivery = await create(cashier, { orderType: 'delivery', tableId: 't-delivery-2', source: 'direct', customerName: 'Sneha Iyer', customerPhone: '98860 44556', deliveryAddress: '', deliveryPersonId: 'rider-2', customerId: sneha.id });
    assert.equal(delivery.status, 200, JSON.stringify(delivery.body));
    assert.deepEqual(
      [delivery.body.customerId, delivery.body.deliveryAddress, delivery.body.deliveryPersonName, delivery.body.customerCredit, delivery.body.tableName, delivery.body.priceChannel],
      [sneha.id, '4th Cross, 6th Block, Koramangala', 'Suresh', true, 'D2', 'home_delivery'],
    );
    assert.deepEqual(await notices(), [`order.changed ${delivery.body.id}`, 'tables.changed t-delivery-2']);

    // A regular on the corporate rate gets it without asking.
    const arjun = (await cashier.get('/api/v1/customers?search=Shetty')).body[0];
    const takeaway = await create(cashier, { orderType: 'takeaway', source: 'direct', customerName: 'Arjun Shetty', customerPhone: '', customerId: arjun.id, items: [{ menuItemId: 'it-paneer-tikka', quantity: 1, modifierIds: ['mod-mild'] }] });
    assert.deepEqual([takeaway.body.priceTypeId, takeaway.body.items[0].unitPriceMinor], ['pt-corporate', 26000]);

    const swiggy = await create(cashier, { orderType: 'delivery', platformId: 'dp-swiggy', platformOrderNo: '7781234' });
    assert.deepEqual([swiggy.body.source, swiggy.body.platformName, swiggy.body.platformOrderNo, swiggy.body.priceChannel], ['swiggy', 'Swiggy', '7781234', 'swiggy']);

    const refused = await create(cashier, { orderType: 'takeaway', customerId: 'cust-99', deliveryPersonId: 'rider-1' });
    assert.deepEqual(Object.keys(refused.body.error.fields).sort(), ['customerId', 'deliveryPersonId']);
    assert.equal((await create(cashier, { orderType: 'delivery', deliveryPersonId: 'rider-3' })).body.error.fields.deliveryPersonId, 'Choose one of the delivery persons for a delivery order.');
    assert.equal((await create(cashier, { orderType: 'delivery', platformId: 'dp-swiggy' })).body.error.fields.platformOrderNo, 'Enter the platform order number.');
  });

  it('changes an order’s customer, delivery person and payment collection against its version', async () => {
    // ord-12: Sneha's delivery with Ramesh.
    let current = await order('ord-12');
    assert.deepEqual([current.customerName, current.customerCredit, current.deliveryPersonName], ['Sneha Iyer', true, 'Ramesh']);
    const stale = await cashier.post('/api/v1/orders/ord-12/customer', { expectedVersion: current.version - 1, customerId: 'cust-1' });
    assert.deepEqual([stale.status, stale.body.error.code], [409, 'ORDER_CHANGED']);

    const credit = await cashier.post('/api/v1/orders/ord-12/delivery-payment', { expectedVersion: current.version, deliveryPayment: 'credit' });
    assert.equal(credit.body.deliveryPayment, 'credit');
    const kavya = await cashier.post('/api/v1/orders/ord-12/customer', { expectedVersion: credit.body.version, customerId: 'cust-1' });
    assert.deepEqual([kavya.body.customerName, kavya.body.customerPhone, kavya.body.deliveryAddress], ['Kavya Menon', '98450 12345', '4th Cross, 6th Block, Koramangala']);
    // Taking the customer off keeps what was typed but no credit, so the rider collects again.
    const removed = await cashier.post('/api/v1/orders/ord-12/customer', { expectedVersion: kavya.body.version, customerId: null });
    assert.deepEqual([removed.body.customerId, removed.body.customerName, removed.body.customerCredit, removed.body.deliveryPayment], [null, 'Kavya Menon', false, null]);
    const noCredit = await cashier.post('/api/v1/orders/ord-12/delivery-payment', { expectedVersion: removed.body.version, deliveryPayment: 'credit' });
    assert.deepEqual([noCredit.status, noCredit.body.error.code], [409, 'NOT_CREDIT_CUSTOMER']);
    const rider = await cashier.post('/api/v1/orders/ord-12/delivery-payment', { expectedVersion: removed.body.version, deliveryPayment: 'rider' });
    assert.equal(rider.body.deliveryPayment, 'rider');

    const suresh = await cashier.post('/api/v1/orders/ord-12/delivery-person', { expectedVersion: rider.body.version, deliveryPersonId: 'rider-2' });
    assert.equal(suresh.body.deliveryPersonName, 'Suresh');
    const inactive = await cashier.post('/api/v1/orders/ord-12/delivery-person', { expectedVersion: suresh.body.version, deliveryPersonId: 'rider-3' });
    assert.equal(inactive.status, 422);
    assert.deepEqual(await notices(), Array(5).fill(['order.changed ord-12', 'tables.changed t-delivery-1']).flat());

    tpc.pc.restaurant.orders.get('ord-12')!.deliveryStatus = 'picked_up';
    const left = await cashier.post('/api/v1/orders/ord-12/delivery-person', { expectedVersion: suresh.body.version, deliveryPersonId: null });
    assert.deepEqual([left.status, left.body.error.code], [409, 'DELIVERY_STARTED']);
    // Out for delivery, the customer may still change.
    assert.equal((await cashier.post('/api/v1/orders/ord-12/customer', { expectedVersion: suresh.body.version, customerId: 'cust-3' })).status, 200);

    const dineIn = await cashier.post('/api/v1/orders/ord-4/delivery-person', { expectedVersion: (await order('ord-4')).version, deliveryPersonId: 'rider-1' });
    assert.equal(dineIn.body.error.code, 'NOT_DELIVERY');
    const kitchen = await tpc.signIn('ravi');
    assert.equal((await kitchen.post('/api/v1/orders/ord-4/customer', { expectedVersion: 1, customerId: 'cust-1' })).status, 403);
    assert.equal((await cashier.post('/api/v1/orders/ord-1/customer', { expectedVersion: (await order('ord-1')).version, customerId: 'cust-1' })).body.error.code, 'ORDER_CLOSED');
  });

  it('shows the next booking on its table, not one far ahead or already seated', async () => {
    const floors = (await cashier.get('/api/v1/floors')).body;
    const table = (id: string) => floors.flatMap((f: { tables: unknown[] }) => f.tables).find((t: { id: string }) => t.id === id);
    // The next half hour after 07:40 is 08:00; Meera's table is booked half an hour after that.
    assert.deepEqual(table('t-hall-11').reservation, { id: 'res-1', customerName: 'Meera Pillai', reservedFor: '2026-12-14T08:30:00.000Z', guests: 4, phone: '98440 77881', notes: 'Window side, a cake at dessert' });
    assert.equal(table('t-family-3').reservation.guests, 8);
    assert.equal(table('t-garden-7').reservation, null, 'tomorrow’s booking');
    assert.equal(table('t-garden-5').reservation, null, 'seated');

    await tpc.dev('POST', '/dev/clock', { advanceMs: 120 * 60_000 });
    const later = (await cashier.get('/api/v1/floors')).body;
    assert.equal(later.flatMap((f: { tables: { id: string; reservation: unknown }[] }) => f.tables).find((t: { id: string }) => t.id === 't-hall-11')!.reservation, null, 'an hour past its time');
  });

  it('keeps the riders’ cash until it is handed over', async () => {
    const r = tpc.pc.restaurant;
    r.deliveryPersons[1].cashHeld.push({ orderId: 'ord-12', orderNumber: 1012, amountMinor: 45000 }, { orderId: 'ord-11', orderNumber: 1011, amountMinor: 5000 });
    const cash = (await cashier.get('/api/v1/delivery-persons/cash')).body;
    assert.deepEqual(cash.map((c: { name: string; amountMinor: number; collections: unknown[] }) => [c.name, c.amountMinor, c.collections.length]), [['Suresh', 50000, 2]]);
    assert.deepEqual((await cashier.post('/api/v1/delivery-persons/rider-2/cash/receive', {})).body, []);
    assert.equal((await (await tpc.signIn('arjun')).get('/api/v1/delivery-persons/cash')).status, 403);
  });
});
