import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

const dineIn = (tableId: string, items: unknown[] = [{ menuItemId: 'it-samosa', quantity: 2 }]) => ({
  requestId: randomUUID(),
  orderType: 'dine_in',
  tableId,
  guests: 2,
  items,
});

describe('orders, the kitchen and the write rules', () => {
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

  async function openOrder(tableId = 't-hall-3', items?: unknown[]) {
    const created = await cashier.post('/api/v1/orders', dineIn(tableId, items));
    assert.equal(created.status, 200, JSON.stringify(created.body));
    return created.body;
  }

  it('opens an order on a free table at the floor’s prices and refuses a busy table', async () => {
    const hall = await openOrder('t-hall-3', [{ menuItemId: 'it-paneer-tikka', quantity: 1, modifierIds: ['mod-mild'] }]);
    assert.deepEqual([hall.version, hall.tableName, hall.priceChannel, hall.items[0].unitPriceMinor, hall.subtotalMinor], [1, 'T3', null, 28000, 28000]);
    const garden = await openOrder('t-garden-1', [{ menuItemId: 'it-paneer-tikka', quantity: 2, modifierIds: ['mod-hot'] }]);
    assert.deepEqual([garden.priceChannel, garden.items[0].unitPriceMinor, garden.subtotalMinor], ['non_ac', 25000, 50000]);

    const busy = await cashier.post('/api/v1/orders', dineIn('t-hall-3'));
    assert.deepEqual([busy.status, busy.body.error.code], [409, 'TABLE_BUSY']);
    const floors = (await cashier.get('/api/v1/floors')).body;
    const t3 = floors.flatMap((f: { tables: unknown[] }) => f.tables).find((t: { id: string }) => t.id === 't-hall-3');
    assert.equal(t3.openOrder.id, hall.id);
    assert.equal(t3.openOrder.hasUnsentItems, true);
  });

  it('answers VALIDATION_FAILED with a message per field', async () => {
    const reply = await cashier.post('/api/v1/orders', {
      requestId: randomUUID(),
      orderType: 'dine_in',
      tableId: 't-hall-3',
      items: [
        { menuItemId: 'it-lassi', quantity: 0 },
        { menuItemId: 'it-paneer-tikka', quantity: 1 },
        { menuItemId: 'it-fish-fry', quantity: 1 },
      ],
    });
    assert.equal(reply.status, 422);
    assert.equal(reply.body.error.code, 'VALIDATION_FAILED');
    assert.deepEqual(Object.keys(reply.body.error.fields).sort(), ['items.0.quantity', 'items.0.variantId', 'items.1.modifierIds', 'items.2.openPriceMinor']);
    const noId = await cashier.post('/api/v1/orders', { orderType: 'takeaway' });
    assert.ok(noId.body.error.fields.requestId, 'a once-only write needs its requestId');
  });

  it('refuses a stale version with the codes that make a screen reload', async () => {
    const order = await openOrder();
    const line = order.items[0].id;
    const added = await cashier.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: 1, items: [{ menuItemId: 'it-masala-chai', quantity: 1, modifierIds: ['mod-sugar-less'] }] });
    assert.equal(added.body.version, 2);
    const stale = await cashier.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: 1, items: [{ menuItemId: 'it-water', quantity: 1 }] });
    assert.deepEqual([stale.status, stale.body.error.code], [409, 'ORDER_CHANGED']);
    assert.equal((await cashier.get(`/api/v1/orders/${order.id}`)).body.items.length, 2, 'nothing added');

    const sent = await cashier.post(`/api/v1/orders/${order.id}/items/${line}/send`, { requestId: randomUUID(), expectedVersion: 2 });
    assert.equal(sent.body.order.items[0].status, 'sent');
    const kitchen = await tpc.signIn('ravi');
    const ticket = (await kitchen.get('/api/v1/kitchen/tickets?recentMinutes=30')).body.find((t: { orderNumber: number }) => t.orderNumber === order.orderNumber);
    assert.deepEqual(ticket.lines.map((l: { id: string; status: string }) => [l.id, l.status]), [[line, 'sent']]);
    assert.equal((await kitchen.post(`/api/v1/kitchen/lines/${line}/status`, { status: 'preparing' })).status, 204);

    let version = (await cashier.get(`/api/v1/orders/${order.id}`)).body.version;
    const chai = (await cashier.get(`/api/v1/orders/${order.id}`)).body.items[1].id;
    const held = await cashier.post(`/api/v1/orders/${order.id}/items/${chai}/hold`, { expectedVersion: version });
    const waiting = await cashier.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: held.body.version, items: [{ menuItemId: 'it-water', quantity: 1 }] });
    version = waiting.body.version;
    const water = waiting.body.items.at(-1).id;
    const cases: [string, unknown, string][] = [
      [`items/${line}/send`, { requestId: randomUUID(), expectedVersion: version }, 'NOT_WAITING'],
      [`items/${chai}/hold`, { expectedVersion: version }, 'ALREADY_HELD'],
      [`items/${line}/hold`, { expectedVersion: version }, 'ALREADY_STARTED'],
      [`items/${line}/cancel`, { expectedVersion: version, reason: '' }, 'NOT_WAITING'],
      [`items/${water}/cancel`, { expectedVersion: version, reason: '' }, 'NOT_HELD'],
    ];

    for (const [path, body, code] of cases) {
      const reply = await cashier.post(`/api/v1/orders/${order.id}/${path}`, body);
      assert.deepEqual([reply.status, reply.body.error.code], [409, code], path);
    }
    assert.equal((await kitchen.post(`/api/v1/kitchen/lines/${line}/status`, { status: 'preparing' })).body.error.code, 'KITCHEN_CHANGED');
  });

  it('adds a unit of a dish the order has to that dish: a waiting line grows, a sent one gains a part', async () => {
    const order = await openOrder('t-hall-3', [{ menuItemId: 'it-samosa', quantity: 1 }]);
    const add = async (items: unknown[]) => {
      const version = (await cashier.get(`/api/v1/orders/${order.id}`)).body.version;
      const reply = await cashier.post(`/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: version, items });
      assert.equal(reply.status, 200, JSON.stringify(reply.body));
      return reply.body.items.map((l: { itemName: string; quantity: number; status: string; groupId: string | null; notes: string }) => [l.itemName, l.quantity, l.status, l.groupId, l.notes]);
    };
    const samosa = order.items[0].id;
    assert.deepEqual(await add([{ menuItemId: 'it-samosa', quantity: 1 }]), [['Samosa (2 pcs)', 2, 'new', null, '']]);
    // Another note is another dish.
    assert.equal((await add([{ menuItemId: 'it-samosa', quantity: 1, notes: 'extra chutney' }])).length, 2);
    const version = (await cashier.get(`/api/v1/orders/${order.id}`)).body.version;
    await cashier.post(`/api/v1/orders/${order.id}/items/${samosa}/send`, { requestId: randomUUID(), expectedVersion: version });
    const lines = await add([{ menuItemId: 'it-samosa', quantity: 1 }]);
    assert.deepEqual(
      lines.filter((l: unknown[]) => l[4] === ''),
      [
        ['Samosa (2 pcs)', 2, 'sent', samosa, ''],
        ['Samosa (2 pcs)', 1, 'new', samosa, ''],
      ],
    );
  });

  it('replays a once-only write after a lost answer: one order, one payment', async () => {
    const body = dineIn('t-hall-4');
    await tpc.dev('POST', '/dev/faults', { method: 'POST', path: '/api/v1/orders', loseAnswer: true });
    await assert.rejects(cashier.post('/api/v1/orders', body));
    const retry = await cashier.post('/api/v1/orders', body);
    assert.equal(retry.status, 200);
    const again = await cashier.post('/api/v1/orders', body);
    assert.deepEqual(again.body, retry.body, 'the same id gets the same answer, even after the order moved on');
    const onTable = (await cashier.get('/api/v1/orders')).body.filter((o: { tableId: string }) => o.tableId === 't-hall-4');
    assert.equal(onTable.length, 1);

    const order = retry.body;
    const sent = (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).body.order;
    const bill = (await cashier.post(`/api/v1/orders/${order.id}/bill`, { requestId: randomUUID(), expectedVersion: sent.version, serviceCharge: false })).body;
    assert.equal(bill.totalMinor, 12600);
    const pay = { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: bill.dueMinor, tenderedMinor: 20000 }] };
    await tpc.dev('POST', '/dev/faults', { path: '/api/v1/bills/:id/payments', loseAnswer: true });
    await assert.rejects(cashier.post(`/api/v1/bills/${bill.id}/payments`, pay));
    const paid = await cashier.post(`/api/v1/bills/${bill.id}/payments`, pay);
    assert.equal(paid.status, 200);
    assert.deepEqual([paid.body.status, paid.body.paidMinor, paid.body.payments.length], ['paid', 12600, 1]);
    const second = await cashier.post(`/api/v1/bills/${bill.id}/payments`, { ...pay, requestId: randomUUID() });
    assert.equal(second.body.error.code, 'BILL_NOT_OPEN', 'a new payment on a paid bill is refused');
    assert.equal((await cashier.get(`/api/v1/orders/${order.id}`)).body.status, 'completed');
  });

  it('refuses missing rights and takes a manager’s approval once, for its own permission', async () => {
    const waiter = await tpc.signIn('arjun');
    const created = await waiter.post('/api/v1/orders', dineIn('t-hall-6'));
    const order = (await waiter.post(`/api/v1/orders/${created.body.id}/send`, { expectedVersion: 1 })).body.order;
    for (const [path, body] of [
      ['bill', { requestId: randomUUID(), expectedVersion: order.version, serviceCharge: false }],
      ['cancel', { expectedVersion: order.version, reason: '' }],
    ] as const) {
      const refused = await waiter.post(`/api/v1/orders/${order.id}/${path}`, body);
      assert.deepEqual([refused.status, refused.body.error.code], [403, 'FORBIDDEN'], path);
    }

    const bill = (await cashier.post(`/api/v1/orders/${order.id}/bill`, { requestId: randomUUID(), expectedVersion: order.version, serviceCharge: false })).body;
    const adjust = (extra: object) => cashier.post(`/api/v1/bills/${bill.id}/adjust`, { discount: { kind: 'percent', value: 1500, reason: 'Regular' }, serviceCharge: false, ...extra });
    const needs = await adjust({});
    assert.deepEqual([needs.status, needs.body.error.code], [403, 'APPROVAL_REQUIRED']);
    assert.match(needs.body.error.message, /\(bills\.discount_large\)/);
    const wrongKind = await adjust({ approvalToken: await tpc.approval(cashier, 'bills.void') });
    assert.equal(wrongKind.body.error.code, 'APPROVAL_REQUIRED');
    const token = await tpc.approval(cashier, 'bills.discount_large');
    const done = await adjust({ approvalToken: token });
    assert.equal(done.status, 200);
    assert.equal(done.body.discountMinor, 1800);
    const reused = await adjust({ approvalToken: token });
    assert.match(reused.body.error.message, /already used.*\(bills\.discount_large\)/);
    assert.equal((await adjust({ discount: { kind: 'percent', value: 1000, reason: '' } })).status, 200, 'within the limit no manager is needed');

    const voidNeeds = await cashier.post(`/api/v1/bills/${bill.id}/void`, { reason: 'Guest added dessert' });
    assert.equal(voidNeeds.body.error.code, 'APPROVAL_REQUIRED');
    const voided = await cashier.post(`/api/v1/bills/${bill.id}/void`, { reason: 'Guest added dessert', approvalToken: await tpc.approval(cashier, 'bills.void') });
    assert.equal(voided.status, 204);
    const reopened = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual([reopened.bill, reopened.status], [null, 'open']);
  });

  it('works a bill out with discount, service charge, GST and rounding, and prints it as ticket text', async () => {
    const order = await openOrder('t-hall-8', [
      { menuItemId: 'it-butter-chicken', variantId: 'va-bc-full', quantity: 2, modifierIds: ['mod-medium', 'mod-butter'] },
      { menuItemId: 'it-lassi', variantId: 'va-lassi-large', quantity: 1 },
    ]);
    const sent = (await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: 1 })).body.order;
    const bill = (await cashier.post(`/api/v1/orders/${order.id}/bill`, { requestId: randomUUID(), expectedVersion: sent.version, serviceCharge: false })).body;
    const adjusted = (await cashier.post(`/api/v1/bills/${bill.id}/adjust`, { discount: { kind: 'amount', value: 5000, reason: '' }, serviceCharge: true })).body;
    // 2 × (360 + 30) + 130 = 910; 50 off spread 42.86 / 7.14; 5 % service on the food's 737.14 = 36.86;
    // GST 2.5 % + 2.5 % on 910 − 50 + 36.86 = 896.86 → 22.42 each; 941.70 rounds to 942.
    assert.deepEqual(
      [adjusted.subtotalMinor, adjusted.discountMinor, adjusted.serviceChargeMinor, adjusted.taxLines, adjusted.roundOffMinor, adjusted.totalMinor, adjusted.dueMinor],
      [91000, 5000, 3686, [{ rateBp: 500, cgstMinor: 2242, sgstMinor: 2242 }], 30, 94200, 94200],
    );
    const paid = (await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: 94200, tenderedMinor: 100000 }] })).body;
    const { text } = (await cashier.post(`/api/v1/bills/${bill.id}/print-text`, { columns: 32, reprint: false })).body;
    const lines: string[] = text.split('\n');
    assert.equal(lines[0], '\x1dF:Saffron Table');
    assert.ok(lines.includes('\x1dB:          TAX INVOICE'));
    assert.ok(lines.includes('\x1dF:TOTAL Rs 942.00'));
    assert.ok(lines.some((l) => /^Change\s+58\.00$/.test(l)));
    assert.ok(lines.every((l) => l.startsWith('\x1d') || [...l].length <= 32), 'plain lines fit the columns');
    assert.equal(paid.status, 'paid');
    const printer = await cashier.post(`/api/v1/bills/${bill.id}/print`, { reprint: false });
    assert.equal(printer.body.error.code, 'BILL_PRINTER_NOT_SET');
  });

  it('sends a notice of every write on the event socket, and none for a refused one', async () => {
    const socket = await tpc.listen(cashier);
    const order = await openOrder('t-family-1');
    await socket.next((m) => m.kind === 'order.changed' && m.id === order.id);
    await socket.next((m) => m.kind === 'tables.changed' && m.id === 't-family-1');
    const before = socket.messages.length;
    await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: 99 });
    await cashier.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: 1 });
    await socket.next((m, i = socket.messages.indexOf(m)) => i >= before && m.kind === 'order.changed');
    const notices = await tpc.dev('GET', '/dev/notices');
    assert.deepEqual(
      notices.map((n: { kind: string; id: string }) => `${n.kind} ${n.id}`),
      [`order.changed ${order.id}`, 'tables.changed t-family-1', `order.changed ${order.id}`, 'tables.changed t-family-1'],
    );
    socket.close();
  });
});

describe('changing a dish whose units are in different kitchen states', () => {
  let tpc: TestPc;
  before(async () => {
    tpc = await TestPc.start();
  });
  after(() => tpc.stop());

  it('plans from never-sent units to a kitchen request, carries it out once, and lets the kitchen answer', async () => {
    await tpc.reset('demo');
    const cashier = await tpc.signIn('priya');
    const kitchen = await tpc.signIn('ravi');
    let order = (await cashier.post('/api/v1/orders', dineIn('t-hall-10', [{ menuItemId: 'it-dal-makhani', quantity: 3 }]))).body;
    const first = order.items[0].id;
    order = (await cashier.post(`/api/v1/orders/${order.id}/items/${first}/send`, { requestId: randomUUID(), expectedVersion: order.version, quantity: 2 })).body.order;
    const sent = order.items.find((l: { status: string }) => l.status === 'sent');
    await kitchen.post(`/api/v1/kitchen/lines/${sent.id}/status`, { status: 'preparing' });
    order = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    const history = (await cashier.get(`/api/v1/orders/${order.id}/items/${first}/history`)).body;
    assert.deepEqual([history.current, history.stages], [3, { waiting: 1, held: 0, sent: 0, preparing: 2, ready: 0, served: 0 }]);

    const body = { expectedVersion: order.version, quantity: 0, seen: history.stages };
    const preview = await cashier.post(`/api/v1/orders/${order.id}/items/${first}/change`, { ...body, preview: true });
    assert.deepEqual(
      preview.body.plan.steps.map((s: { action: string; quantity: number; stage: string }) => [s.action, s.quantity, s.stage]),
      [['remove', 1, 'waiting'], ['ask_kitchen', 2, 'preparing']],
    );
    const stale = await cashier.post(`/api/v1/orders/${order.id}/items/${first}/change`, { ...body, preview: true, seen: { ...history.stages, preparing: 1, ready: 1 } });
    assert.equal(stale.body.error.code, 'KITCHEN_CHANGED');

    const commit = { ...body, requestId: randomUUID() };
    const changed = (await cashier.post(`/api/v1/orders/${order.id}/items/${first}/change`, commit)).body.order;
    assert.equal((await cashier.post(`/api/v1/orders/${order.id}/items/${first}/change`, commit)).body.order.version, changed.version, 'replayed, not planned again');
    assert.deepEqual([changed.itemCount, changed.changeRequests.length, changed.items.find((l: { id: string }) => l.id === sent.id).pendingCancel], [2, 1, 2]);

    const asked = (await kitchen.get('/api/v1/kitchen/changes')).body;
    assert.deepEqual(asked.map((c: { quantity: number; kitchenStatus: string; tableName: string }) => [c.quantity, c.kitchenStatus, c.tableName]), [[2, 'preparing', 'T10']]);
    assert.equal((await kitchen.post(`/api/v1/kitchen/changes/${asked[0].id}/resolve`, { decision: 'accept', note: 'Stopped by the kitchen' })).status, 204);
    const held = (await tpc.dev('GET', '/dev/orders')).find((o: { id: string }) => o.id === order.id);
    assert.deepEqual(held.changes, [{ id: asked[0].id, lineId: sent.id, quantity: 2, status: 'accepted', requestedById: 'u-cashier' }], 'the request as the tests count it');
    const withdrawn = await cashier.post(`/api/v1/orders/${order.id}/changes/${asked[0].id}/withdraw`, {});
    assert.equal(withdrawn.body.error.code, 'CHANGE_DECIDED');
    const final = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual([final.itemCount, final.changeRequests.length, final.items.filter((l: { status: string }) => l.status === 'cancelled').length], [0, 0, 1]);
  });
});
