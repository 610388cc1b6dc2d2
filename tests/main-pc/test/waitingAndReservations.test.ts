import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

describe('the waiting list and reservations', () => {
  let tpc: TestPc;
  let arjun: Session;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: '2026-12-14T13:10:00Z' });
    arjun = await tpc.signIn('arjun');
  });
  after(() => tpc.stop());

  it('gives the next token, checks the party size, and seats guests only on a free table', async () => {
    const before = (await arjun.get('/api/v1/waiting')).body;
    assert.deepEqual(before.map((w: any) => [w.tokenNo, w.status]), [[1, 'seated'], [2, 'waiting'], [3, 'called']]);
    for (const partySize of [0, 101]) {
      const refused = await arjun.post('/api/v1/waiting', { guestName: '', phone: '', partySize, notes: '' });
      assert.equal(refused.status, 422, `party of ${partySize}`);
      assert.ok(refused.body.error.fields.partySize);
    }
    const added = await arjun.post('/api/v1/waiting', { guestName: 'Ravi', phone: '98450 11111', partySize: 3, notes: '' });
    assert.equal(added.body.tokenNo, 4);
    const busy = await arjun.post(`/api/v1/waiting/${added.body.id}/status`, { status: 'seated', tableId: 't-hall-2' });
    assert.equal(busy.status, 409);
    assert.equal(busy.body.error.code, 'TABLE_BUSY');
    const seated = await arjun.post(`/api/v1/waiting/${added.body.id}/status`, { status: 'seated', tableId: 't-hall-4' });
    assert.equal(seated.body.tableName, 'T4');
    assert.equal((await arjun.post(`/api/v1/waiting/${added.body.id}/status`, { status: 'left' })).status, 409);
    assert.equal((await (await tpc.signIn('ravi')).post('/api/v1/waiting', { guestName: '', phone: '', partySize: 2, notes: '' })).status, 403);
  });

  it('books a table, shows the booking on it, changes it and ends it seated with its order', async () => {
    const body = { tableId: 't-hall-4', customerName: 'Sunita', phone: '98450 22222', guests: 5, reservedFor: '2026-12-14T15:30:00Z', notes: 'Birthday' };
    const made = await arjun.post('/api/v1/reservations', body);
    assert.equal(made.status, 200);
    assert.deepEqual([made.body.tableName, made.body.floorName, made.body.status], ['T4', 'Main Hall (AC)', 'booked']);
    const table = (await arjun.get('/api/v1/floors')).body.flatMap((f: any) => f.tables).find((t: any) => t.id === 't-hall-4');
    assert.equal(table.reservation.customerName, 'Sunita');

    assert.equal((await arjun.call('PUT', `/api/v1/reservations/${made.body.id}`, { ...body, guests: 0 })).status, 422);
    const changed = await arjun.call('PUT', `/api/v1/reservations/${made.body.id}`, { ...body, guests: 6, tableId: 't-hall-5' });
    assert.deepEqual([changed.body.guests, changed.body.tableName], [6, 'T5']);

    const order = (await arjun.post('/api/v1/orders', { requestId: 'seat-sunita', orderType: 'dine_in', tableId: 't-hall-6', guests: 6 })).body;
    const seated = await arjun.post(`/api/v1/reservations/${made.body.id}/status`, { status: 'seated', orderId: order.id });
    assert.equal(seated.body.status, 'seated');
    assert.equal((await arjun.post(`/api/v1/reservations/${made.body.id}/status`, { status: 'cancelled' })).body.error.code, 'BOOKING_CLOSED');
    const listed = (await arjun.get('/api/v1/reservations')).body.find((r: any) => r.id === made.body.id);
    assert.equal(listed.status, 'seated');
  });
});
