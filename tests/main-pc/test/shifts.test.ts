import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

// The cashier's drawer as the shift screens drive it, and the quick bill of
// the Modern layout: an empty takeaway order that is released when left.
describe('shift drawer and quick bills', () => {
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

  const current = async (s: Session) => (await s.get('/api/v1/shifts/current')).body.shift;

  it('moves cash in and out, refuses bad amounts, and closes with the counted difference', async () => {
    const shift = await current(cashier);
    const move = (body: object) => cashier.post(`/api/v1/shifts/${shift.id}/cash`, body);
    for (const [body, field] of [
      [{ kind: 'in', amountMinor: 0, reason: 'Change' }, 'amountMinor'],
      [{ kind: 'in', amountMinor: 100, reason: '  ' }, 'reason'],
      [{ kind: 'sideways', amountMinor: 100, reason: 'x' }, 'kind'],
    ] as const) {
      const refused = await move(body);
      assert.equal(refused.status, 422, JSON.stringify(body));
      assert.ok(refused.body.error.fields[field], `${field} named in ${JSON.stringify(refused.body)}`);
    }
    assert.equal((await move({ kind: 'in', amountMinor: 50000, reason: 'Change from bank' })).status, 204);
    assert.equal((await move({ kind: 'out', amountMinor: 12000, reason: 'Vegetables' })).status, 204);

    const before = (await cashier.get(`/api/v1/shifts/${shift.id}`)).body;
    assert.deepEqual([before.cashInMinor, before.cashOutMinor, before.shift.countedCashMinor, before.shift.differenceMinor], [50000, 12000, null, null]);
    assert.equal(typeof before.cashTipsMinor, 'number');
    const held = (await tpc.dev('GET', '/dev/shifts')).find((s: { id: string }) => s.id === shift.id);
    assert.deepEqual(held.cashMoves.map((m: { kind: string; amountMinor: number; reason: string }) => [m.kind, m.amountMinor, m.reason]), [['in', 50000, 'Change from bank'], ['out', 12000, 'Vegetables']], 'each move as the tests count them');

    const closed = (await cashier.post(`/api/v1/shifts/${shift.id}/close`, { countedCashMinor: before.expectedCashMinor - 2550, notes: 'Short' })).body;
    assert.deepEqual([closed.shift.countedCashMinor, closed.shift.differenceMinor], [before.expectedCashMinor - 2550, -2550]);
    assert.equal(await current(cashier), null, 'the closed shift is no longer current');
    assert.equal((await move({ kind: 'in', amountMinor: 100, reason: 'Late' })).body.error.code, 'SHIFT_CLOSED');
    assert.equal((await cashier.post(`/api/v1/shifts/${shift.id}/close`, { countedCashMinor: 0, notes: '' })).body.error.code, 'SHIFT_CLOSED');
    assert.equal((await cashier.post('/api/v1/shifts', { openingCashMinor: 150000 })).status, 200, 'a new shift opens after the close');
    assert.equal((await current(cashier)).openingCashMinor, 150000);
  });

  it('keeps the drawer to users with cash.drawer, and shifts to users who settle bills', async () => {
    await tpc.dev('POST', '/dev/staff/priya/permissions', { revoke: ['cash.drawer'] });
    const shift = await current(cashier);
    const refused = await cashier.post(`/api/v1/shifts/${shift.id}/cash`, { kind: 'in', amountMinor: 100, reason: 'Change' });
    assert.equal(refused.status, 403);
    assert.equal((await cashier.post(`/api/v1/shifts/${shift.id}/close`, { countedCashMinor: 0, notes: '' })).status, 200, 'closing needs no drawer right');

    const waiter = await tpc.signIn('arjun');
    assert.equal((await waiter.get('/api/v1/shifts/current')).status, 403);
    assert.equal((await waiter.post('/api/v1/shifts', { openingCashMinor: 0 })).status, 403);
    await assert.rejects(tpc.dev('POST', '/dev/staff/priya/permissions', { grant: ['cash.everything'] }), /422/);

    await tpc.reset('demo');
    assert.ok(((await tpc.signIn('priya')).user.permissions as string[]).includes('cash.drawer'), 'a reset brings the seed’s rights back');
  });

  it('a quick bill is an empty takeaway order that can be released once, and a repeated request id opens it only once', async () => {
    const requestId = randomUUID();
    const first = (await cashier.post('/api/v1/orders', { requestId, orderType: 'takeaway', source: 'direct' })).body;
    const again = (await cashier.post('/api/v1/orders', { requestId, orderType: 'takeaway', source: 'direct' })).body;
    assert.deepEqual([first.orderType, first.tableId, first.items, first.bill, first.status], ['takeaway', null, [], null, 'open']);
    assert.equal(again.id, first.id, 'a retry after a lost answer gets the same order');

    const listen = await tpc.listen(cashier);
    const stale = await cashier.post(`/api/v1/orders/${first.id}/complete`, { expectedVersion: first.version - 1 });
    assert.equal(stale.body.error.code, 'ORDER_CHANGED');
    const done = (await cashier.post(`/api/v1/orders/${first.id}/complete`, { expectedVersion: first.version })).body;
    assert.equal(done.status, 'completed');
    await listen.next((m) => m.kind === 'order.changed' && m.id === first.id);
    listen.close();
    assert.ok(!(await cashier.get('/api/v1/orders')).body.some((o: { id: string }) => o.id === first.id), 'gone from the open orders');

    const kept = (await cashier.post('/api/v1/orders', { requestId: randomUUID(), orderType: 'takeaway', source: 'direct' })).body;
    const withItem = (await cashier.post(`/api/v1/orders/${kept.id}/items`, { requestId: randomUUID(), expectedVersion: kept.version, items: [{ menuItemId: 'it-masala-dosa', quantity: 1 }] })).body;
    assert.equal((await cashier.post(`/api/v1/orders/${kept.id}/complete`, { expectedVersion: withItem.version })).body.error.code, 'ORDER_NOT_EMPTY');
  });
});
