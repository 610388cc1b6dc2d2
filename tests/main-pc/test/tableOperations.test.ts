import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

// Switching takeaway and delivery, merging and unmerging tables, and sharing a table.
describe('table operations', () => {
  let tpc: TestPc;
  let cashier: Session;
  let seq = 0;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T07:30:00.000Z', frozen: true });
    cashier = await tpc.signIn('priya');
    seq = (await tpc.dev('GET', '/dev/notices')).length;
  });
  after(() => tpc.stop());

  async function notices() {
    const all = await tpc.dev('GET', `/dev/notices?since=${seq}`);
    seq += all.length;
    return all.map((n: { kind: string; id?: string }) => `${n.kind} ${n.id ?? ''}`.trim());
  }
  const order = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  async function open(body: Record<string, unknown>) {
    const reply = await cashier.post('/api/v1/orders', { requestId: randomUUID(), ...body });
    assert.equal(reply.status, 200, JSON.stringify(reply.body));
    return reply.body;
  }

  describe('switching takeaway and delivery', () => {
    const toDelivery = (o: { version: number }, extra: Record<string, unknown> = {}) => ({
      toType: 'delivery',
      expectedVersion: o.version,
      deliveryAddress: ' 4th Cross, Koramangala ',
      customerPhone: '98450 11111',
      customerName: 'Kavya',
      deliveryFeeMinor: 4000,
      reason: '',
      ...extra,
    });
    const preview = (id: string, body: Record<string, unknown>) => cashier.post(`/api/v1/orders/${id}/switch-type/preview`, { requestId: 'preview', ...body });

    it('previews each time afresh, needs the charge’s approval, switches once per request, and switches back', async () => {
      assert.deepEqual((await cashier.get('/api/v1/delivery-fee/hand-set')).body, {
        distanceRule: true,
        allowed: true,
        needsApproval: true,
        approvalPermission: 'delivery.fee_override',
        maxFeeMinor: 30000,
      });
      const before = await order('ord-10');
      assert.deepEqual([before.orderType, before.tableName], ['takeaway', 'P1']);

      const noPhone = await preview('ord-10', toDelivery(before, { customerPhone: ' ' }));
      assert.deepEqual([noPhone.status, Object.keys(noPhone.body.error.fields)], [422, ['customerPhone']]);
      const tooMuch = await preview('ord-10', toDelivery(before, { deliveryFeeMinor: 30001 }));
      assert.equal(tooMuch.body.error.fields.deliveryFeeMinor, 'That charge is too large.');

      // Two previews with the same "preview" id but other inputs answer differently: none is replayed.
      const first = (await preview('ord-10', toDelivery(before))).body;
      const second = (await preview('ord-10', toDelivery(before, { deliveryFeeMinor: 0 }))).body;
      assert.equal(first.revisedTotalMinor - second.revisedTotalMinor, 4000);
      assert.deepEqual(
        [first.feeBeforeMinor, first.feeAfterMinor, first.settled, first.additionalDueMinor, first.refundDueMinor],
        [0, 4000, false, 0, 0],
      );
      assert.ok(first.linesRepriced > 0 && first.revisedTotalMinor > first.currentTotalMinor + 4000, 'delivery prices are higher');
      assert.equal(first.dueAfterMinor, first.revisedTotalMinor);
      assert.deepEqual(await notices(), [], 'a preview changes nothing');

      const requestId = randomUUID();
      const unapproved = await cashier.post('/api/v1/orders/ord-10/switch-type', toDelivery(before, { requestId }));
      assert.deepEqual([unapproved.status, unapproved.body.error.code], [403, 'APPROVAL_REQUIRED']);
      assert.match(unapproved.body.error.message, /delivery\.fee_override/);
      const wrongToken = await tpc.approval(cashier, 'orders.switch_type_paid');
      const misused = await cashier.post('/api/v1/orders/ord-10/switch-type', toDelivery(before, { requestId, feeApprovalToken: wrongToken }));
      assert.match(misused.body.error.message, /for something else/);

      const feeApprovalToken = await tpc.approval(cashier, 'delivery.fee_override');
      const body = toDelivery(before, { requestId, feeApprovalToken, reason: 'Customer called back' });
      const done = await cashier.post('/api/v1/orders/ord-10/switch-type', body);
      assert.equal(done.status, 204, JSON.stringify(done.body));
      const after = await order('ord-10');
      assert.deepEqual(
        [after.orderType, after.priceChannel, after.tableId, after.deliveryAddress, after.customerPhone, after.version, after.subtotalMinor],
        ['delivery', 'home_delivery', null, '4th Cross, Koramangala', '98450 11111', before.version + 1, first.revisedTotalMinor - 4000],
      );
      assert.deepEqual(after.items.map((l: { status: string }) => l.status), before.items.map((l: { status: string }) => l.status), 'the kitchen keeps what it has');
      const fee = tpc.pc.restaurant.deliveryFees.get('ord-10')!;
      assert.deepEqual([fee.method, fee.feeMinor, fee.changes[0].via, fee.changes[0].approvedById, fee.changes[0].reason], ['counter', 4000, 'switch', 'u-manager', 'Customer called back']);
      assert.deepEqual(await notices(), ['order.changed ord-10', 'tables.changed t-pickup-1']);

      // The same request again (its answer was lost) changes nothing more.
      assert.equal((await cashier.post('/api/v1/orders/ord-10/switch-type', body)).status, 204);
      assert.equal((await order('ord-10')).version, after.version);

      const back = await cashier.post('/api/v1/orders/ord-10/switch-type', { toType: 'takeaway', expectedVersion: after.version, requestId: randomUUID(), reason: '' });
      assert.equal(back.status, 204, JSON.stringify(back.body));
      const takeaway = await order('ord-10');
      assert.deepEqual([takeaway.orderType, takeaway.deliveryAddress, takeaway.subtotalMinor], ['takeaway', null, before.subtotalMinor]);
      assert.equal(tpc.pc.restaurant.deliveryFees.has('ord-10'), false);
    });

    it('asks a paid order’s approval, and shows what is owed or due back', async () => {
      const paid = await order('ord-2');
      assert.equal(paid.status, 'completed');
      const ask = await preview('ord-2', toDelivery(paid, { deliveryFeeMinor: 2500 }));
      assert.deepEqual([ask.body.settled, ask.body.dueBeforeMinor], [true, 0]);
      assert.equal(ask.body.additionalDueMinor, ask.body.revisedTotalMinor - ask.body.currentTotalMinor);

      const body = toDelivery(paid, { deliveryFeeMinor: 2500, requestId: randomUUID(), feeApprovalToken: await tpc.approval(cashier, 'delivery.fee_override') });
      const refused = await cashier.post('/api/v1/orders/ord-2/switch-type', body);
      assert.match(refused.body.error.message, /orders\.switch_type_paid/);
      const approved = await cashier.post('/api/v1/orders/ord-2/switch-type', { ...body, approvalToken: await tpc.approval(cashier, 'orders.switch_type_paid') });
      assert.equal(approved.status, 204, JSON.stringify(approved.body));

      // A paid delivery taken back to takeaway: the cheaper rate leaves money to give back.
      const made = await open({ orderType: 'delivery', deliveryAddress: 'HSR', customerPhone: '90000 00001', items: [{ menuItemId: 'it-dal-makhani', quantity: 2 }] });
      const sent = (await cashier.post(`/api/v1/orders/${made.id}/send`, { expectedVersion: made.version })).body.order;
      const bill = (await cashier.post(`/api/v1/orders/${made.id}/bill`, { expectedVersion: sent.version, serviceCharge: false, requestId: randomUUID() })).body;
      await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: bill.dueMinor }] });
      const settled = await order(made.id);
      const back = (await preview(made.id, { toType: 'takeaway', expectedVersion: settled.version, reason: 'preview' })).body;
      assert.deepEqual([back.settled, back.linesRepriced, back.currentTotalMinor, back.additionalDueMinor], [true, 1, bill.totalMinor, 0]);
      assert.equal(back.refundDueMinor, bill.totalMinor - back.revisedTotalMinor);
      assert.ok(back.refundDueMinor > 0);
    });

    it('refuses platform, dine-in and stale orders, and a typed charge the restaurant does not allow', async () => {
      const cases: [string, Record<string, unknown>, number, string][] = [
        ['ord-11', {}, 409, 'PLATFORM_ORDER'],
        ['ord-5', {}, 409, 'NOT_SWITCHABLE'],
        ['ord-10', { expectedVersion: 0 }, 409, 'ORDER_CHANGED'],
        ['ord-12', {}, 409, 'SAME_TYPE'],
      ];
      for (const [id, extra, status, code] of cases) {
        const reply = await preview(id, toDelivery(await order(id), extra));
        assert.deepEqual([reply.status, reply.body.error.code], [status, code], id);
      }
      tpc.pc.restaurant.deliveryCharge.allowed = false;
      const typed = await preview('ord-10', toDelivery(await order('ord-10')));
      assert.deepEqual([typed.status, typed.body.error.code], [409, 'FEE_NOT_ALLOWED']);

      // Without the distance rule the flat charge applies and none may be typed.
      Object.assign(tpc.pc.restaurant.deliveryCharge, { distanceRule: false, allowed: true });
      assert.equal((await preview('ord-10', toDelivery(await order('ord-10')))).status, 422);
      const flat = await preview('ord-10', toDelivery(await order('ord-10'), { deliveryFeeMinor: undefined }));
      assert.equal(flat.body.feeAfterMinor, 3000);
      const waiter = await tpc.signIn('ravi');
      assert.equal((await waiter.post('/api/v1/orders/ord-10/switch-type/preview', toDelivery(await order('ord-10')))).status, 403);
    });
  });

  describe('merging tables', () => {
    const mergeable = async () => (await cashier.get('/api/v1/orders/mergeable')).body as { tableName: string; orderId: string; billed: boolean; itemCount: number }[];

    it('merges open tables, takes them apart until the group is billed, and tells every member', async () => {
      const list = await mergeable();
      assert.deepEqual(
        list.map((c) => `${c.tableName}${c.billed ? ' (billed)' : ''}`),
        ['T2', 'T5', 'T9', 'T7 (billed)', 'G3', 'G6'],
      );
      assert.deepEqual(list.find((c) => c.tableName === 'G6'), { ...list.find((c) => c.tableName === 'G6'), floorName: 'Garden (non-AC)', priceTypeName: 'Corporate' });

      const refusals: [string[], number, string][] = [
        [['ord-4'], 422, 'VALIDATION_FAILED'],
        [['ord-4', 'ord-4'], 422, 'VALIDATION_FAILED'],
        [['ord-4', 'ord-7'], 409, 'ORDER_BILLED'],
        [['ord-4', 'ord-10'], 409, 'NOT_A_TABLE'],
        [['ord-4', 'ord-1'], 409, 'ORDER_CLOSED'],
      ];
      for (const [orderIds, status, code] of refusals) {
        const reply = await cashier.post('/api/v1/orders/merge-tables', { orderIds });
        assert.deepEqual([reply.status, reply.body.error.code], [status, code], orderIds.join());
      }
      const waiter = await tpc.signIn('arjun');
      assert.equal((await waiter.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-5'] })).status, 403);

      const t3 = await open({ orderType: 'dine_in', tableId: 't-hall-3', items: [{ menuItemId: 'it-butter-naan', quantity: 2 }] });
      await notices();
      assert.equal((await cashier.post('/api/v1/orders/merge-tables', { orderIds: [t3.id, 'ord-5'] })).status, 204);
      assert.deepEqual((await notices()).sort(), [`order.changed ${t3.id}`, 'order.changed ord-5', 'tables.changed t-hall-3', 'tables.changed t-hall-5']);
      assert.deepEqual((await cashier.get('/api/v1/orders/ord-5/merge-group')).body.members, [{ tableName: 'T3' }, { tableName: 'T5' }]);
      assert.ok(!(await mergeable()).some((c) => c.orderId === 'ord-5'), 'a merged table is no candidate');
      const again = await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-5'] });
      assert.deepEqual([again.status, again.body.error.code], [409, 'ALREADY_MERGED']);

      assert.equal((await cashier.post(`/api/v1/orders/${t3.id}/unmerge-tables`, {})).status, 204);
      assert.equal((await cashier.get('/api/v1/orders/ord-5/merge-group')).body, null);
      assert.equal((await cashier.post('/api/v1/orders/ord-5/unmerge-tables', {})).body.error.code, 'NOT_MERGED');

      // Merged again and billed together: then they stay together.
      assert.equal((await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-5', t3.id] })).status, 204);
      for (const id of ['ord-5', t3.id]) {
        const o = await order(id);
        await cashier.post(`/api/v1/orders/${id}/send`, { expectedVersion: o.version });
      }
      assert.equal((await cashier.post('/api/v1/orders/ord-5/bill-merged-tables', { requestId: randomUUID() })).status, 200);
      const stuck = await cashier.post(`/api/v1/orders/${t3.id}/unmerge-tables`, {});
      assert.deepEqual([stuck.status, stuck.body.error.code], [409, 'MERGED_BILL']);
    });
    it('frees every table of the group once its one bill is paid', async () => {
      assert.equal((await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] })).status, 204);
      assert.equal((await cashier.post('/api/v1/orders/ord-4/bill-merged-tables', { requestId: randomUUID() })).status, 200);
      const bill = (await cashier.get(`/api/v1/bills/${(await order('ord-6')).bill.id}`)).body;
      await notices();
      const paid = await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: randomUUID(), payments: [{ methodId: 'pm-cash', amountMinor: bill.dueMinor }] });
      assert.equal(paid.body.status, 'paid', JSON.stringify(paid.body));
      assert.deepEqual([(await order('ord-4')).status, (await order('ord-6')).status], ['completed', 'completed']);
      const floors = (await cashier.get('/api/v1/floors')).body as { tables: { name: string; openOrder: unknown }[] }[];
      const tables = floors.flatMap((f) => f.tables).filter((t) => t.name === 'T2' || t.name === 'T9');
      assert.deepEqual(tables.map((t) => [t.name, t.openOrder]), [['T2', null], ['T9', null]]);
      assert.deepEqual((await notices()).sort(), ['order.changed ord-4', 'order.changed ord-6', 'tables.changed t-hall-2', 'tables.changed t-hall-9']);
    });
  });

  describe('sharing a table', () => {
    const share = (tableId: string, suffix: unknown) => cashier.post(`/api/v1/tables/${tableId}/share`, { suffix });
    const hall = (floors: { id: string; tables: { name: string; isActive: boolean; parentTableId: string | null }[] }[]) =>
      floors.find((f) => f.id === 'fl-hall')!.tables.filter((t) => t.isActive).map((t) => t.name);

    it('adds shared tables after their parent, names them after the parent, refuses a taken or blank name, and takes an empty one away', async () => {
      const first = await share('t-hall-1', ' a ');
      assert.equal(first.status, 200, JSON.stringify(first.body));
      assert.deepEqual(hall(first.body).slice(0, 3), ['T1', 'T1 a', 'T2']);
      assert.deepEqual(await notices(), ['tables.changed t-share-1']);

      const fromChild = await share('t-share-1', 'Big  one');
      assert.deepEqual(hall(fromChild.body).slice(0, 4), ['T1', 'T1 a', 'T1 Big one', 'T2'], 'named after the parent, runs of blanks made one');

      const taken = await share('t-hall-1', 'A');
      assert.deepEqual([taken.status, taken.body.error.fields.suffix], [422, 'T1 A is already a table. Choose another name.']);
      assert.equal((await share('t-hall-1', '  ')).body.error.fields.suffix, 'Enter A, B, C or any name for the shared table.');
      assert.equal((await share('t-hall-1', 'ABCDEFGHI')).status, 422);
      assert.equal((await (await tpc.signIn('ravi')).post('/api/v1/tables/t-hall-1/share', { suffix: 'C' })).status, 403);

      const seated = await open({ orderType: 'dine_in', tableId: 't-share-1', guests: 3 });
      const busy = await cashier.call('DELETE', '/api/v1/tables/t-share-1/share');
      assert.deepEqual([busy.status, busy.body.error.code], [409, 'TABLE_BUSY']);
      const gone = await cashier.call('DELETE', '/api/v1/tables/t-share-2/share');
      assert.deepEqual(hall(gone.body).slice(0, 3), ['T1', 'T1 a', 'T2']);
      assert.equal((await cashier.call('DELETE', '/api/v1/tables/t-hall-2/share')).body.error.code, 'NOT_SHARED');

      // The party leaves (here: the empty order is closed) and their table goes with them.
      await cashier.post(`/api/v1/orders/${seated.id}/complete`, { expectedVersion: seated.version });
      assert.deepEqual(hall((await cashier.get('/api/v1/floors')).body).slice(0, 2), ['T1', 'T2']);
      assert.equal((await share('t-hall-1', 'A')).status, 200, 'the name is free again');
    });
  });
});
