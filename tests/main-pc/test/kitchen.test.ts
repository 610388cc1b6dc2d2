import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, describe, it } from 'node:test';
import { TestPc, type Session } from './client.ts';

const START = '2026-12-14T07:30:00.000Z';

describe('the kitchen display’s tickets, steps and cancel requests', () => {
  let tpc: TestPc;
  let cashier: Session;
  let kitchen: Session;
  let seq = 0;
  before(async () => {
    tpc = await TestPc.start();
  });
  beforeEach(async () => {
    await tpc.reset('demo', { now: START, frozen: true });
    cashier = await tpc.signIn('priya');
    kitchen = await tpc.signIn('ravi');
    seq = (await tpc.dev('GET', '/dev/notices')).length;
  });
  after(() => tpc.stop());

  /** A takeaway order sent to the kitchen at once; answers the order. */
  async function sentOrder(items: { menuItemId: string; quantity: number }[]) {
    const created = await cashier.post('/api/v1/orders', { requestId: randomUUID(), orderType: 'takeaway', customerName: 'Meera', items });
    assert.equal(created.status, 200, JSON.stringify(created.body));
    const sent = await cashier.post(`/api/v1/orders/${created.body.id}/send`, { expectedVersion: created.body.version });
    assert.equal(sent.status, 200, JSON.stringify(sent.body));
    return sent.body.order;
  }

  const tickets = async (query = '') =>
    (await kitchen.get(`/api/v1/kitchen/tickets?${query}recentMinutes=30`)).body as {
      id: string;
      orderNumber: number;
      lines: { id: string; itemName: string; status: string; kitchenSectionId: string }[];
      heldLines?: unknown[];
      cancelledLines?: { id: string }[];
    }[];
  const ticketOf = async (orderNumber: number, query = '') => (await tickets(query)).find((t) => t.orderNumber === orderNumber);
  /** Change notices since the last call. */
  async function notices() {
    const all = await tpc.dev('GET', `/dev/notices?since=${seq}`);
    seq += all.length;
    return all.map((n: { kind: string; id?: string }) => `${n.kind} ${n.id ?? ''}`.trim());
  }

  it('lists a sent order oldest first, per section, and keeps served tickets only for the recent minutes', async () => {
    const first = await sentOrder([{ menuItemId: 'it-mutton-rogan', quantity: 2 }, { menuItemId: 'it-water', quantity: 1 }]);
    assert.deepEqual(await notices(), [`order.changed ${first.id}`, `order.changed ${first.id}`]);
    const second = await sentOrder([{ menuItemId: 'it-water', quantity: 3 }]);
    const all = (await tickets()).map((t) => t.orderNumber);
    assert.ok(all.indexOf(first.orderNumber) < all.indexOf(second.orderNumber));

    // A section shows its own lines; a ticket with none of them is left out.
    assert.deepEqual((await ticketOf(first.orderNumber, 'section=ks-bar&'))!.lines.map((l) => l.itemName), ['Mineral Water 1 L']);
    assert.equal(await ticketOf(second.orderNumber, 'section=ks-main&'), undefined);

    const ticket = (await ticketOf(second.orderNumber))!;
    assert.equal((await kitchen.post(`/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'served', section: null })).status, 204);
    await tpc.dev('POST', '/dev/clock', { advanceMs: 29 * 60_000 });
    assert.ok(await ticketOf(second.orderNumber), 'served 29 minutes ago: still there for Recall');
    await tpc.dev('POST', '/dev/clock', { advanceMs: 2 * 60_000 });
    assert.equal(await ticketOf(second.orderNumber), undefined);
    assert.ok(await ticketOf(first.orderNumber), 'an unfinished ticket stays whatever its age');
  });

  it('moves lines and tickets forward only, per section, with kitchen.update, and tells the screens', async () => {
    const order = await sentOrder([{ menuItemId: 'it-mutton-rogan', quantity: 1 }, { menuItemId: 'it-butter-naan', quantity: 4 }]);
    await notices();
    const ticket = (await ticketOf(order.orderNumber))!;
    const [chicken, naan] = ticket.lines;

    assert.equal((await kitchen.post(`/api/v1/kitchen/lines/${chicken.id}/status`, { status: 'preparing' })).status, 204);
    assert.equal((await kitchen.post(`/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'ready', section: 'ks-tandoor' })).status, 204);
    assert.deepEqual((await ticketOf(order.orderNumber))!.lines.map((l) => l.status), ['preparing', 'ready']);
    assert.deepEqual(await notices(), [`order.changed ${order.id}`, `order.changed ${order.id}`]);

    // Nothing moves back, and a refused write tells nobody.
    const back = await kitchen.post(`/api/v1/kitchen/lines/${naan.id}/status`, { status: 'preparing' });
    assert.deepEqual([back.status, back.body.error.code], [409, 'KITCHEN_CHANGED']);
    for (const [who, path, body] of [
      [cashier, `/api/v1/kitchen/lines/${chicken.id}/status`, { status: 'ready' }],
      [cashier, `/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'ready', section: null }],
    ] as const) {
      const refused = await who.post(path, body);
      assert.deepEqual([refused.status, refused.body.error.code], [403, 'FORBIDDEN']);
    }
    assert.equal((await kitchen.post('/api/v1/kitchen/tickets/kot-999/status', { status: 'ready', section: null })).status, 404);
    assert.deepEqual(await notices(), []);

    // Everyone signed in may look; nobody else.
    assert.ok((await cashier.get('/api/v1/kitchen/tickets?recentMinutes=30')).body.some((t: { id: string }) => t.id === ticket.id));
    assert.equal((await tpc.call('GET', '/api/v1/kitchen/tickets?recentMinutes=30')).status, 401);

    assert.equal((await kitchen.post(`/api/v1/kitchen/tickets/${ticket.id}/status`, { status: 'served', section: null })).status, 204);
    assert.deepEqual((await ticketOf(order.orderNumber))!.lines.map((l) => l.status), ['served', 'served']);
  });

  it('answers cancel requests once: stopped dishes leave the order, made ones stay', async () => {
    const order = await sentOrder([{ menuItemId: 'it-mutton-rogan', quantity: 2 }, { menuItemId: 'it-egg-bhurji', quantity: 1 }]);
    const ticket = (await ticketOf(order.orderNumber))!;
    for (const line of ticket.lines) await kitchen.post(`/api/v1/kitchen/lines/${line.id}/status`, { status: 'preparing' });
    let current = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    for (const line of ticket.lines) {
      const history = (await cashier.get(`/api/v1/orders/${order.id}/items/${line.id}/history`)).body;
      const asked = await cashier.post(`/api/v1/orders/${order.id}/items/${line.id}/change`, {
        requestId: randomUUID(),
        expectedVersion: current.version,
        quantity: 0,
        seen: history.stages,
      });
      assert.equal(asked.status, 200, JSON.stringify(asked.body));
      current = asked.body.order;
    }
    await notices();
    const requests = (await kitchen.get('/api/v1/kitchen/changes')).body;
    assert.deepEqual(
      requests.map((r: { itemName: string; quantity: number; kitchenStatus: string; tableName: null; requestedByName: string }) => [r.itemName, r.quantity, r.kitchenStatus, r.tableName, r.requestedByName]),
      [['Mutton Rogan Josh', 2, 'preparing', null, 'Priya Nair'], ['Egg Bhurji', 1, 'preparing', null, 'Priya Nair']],
    );

    const resolve = (who: Session, id: string, decision: string) => who.post(`/api/v1/kitchen/changes/${id}/resolve`, { decision, note: 'Stopped by the kitchen' });
    assert.equal((await resolve(cashier, requests[0].id, 'accept')).body.error.code, 'FORBIDDEN');
    assert.equal((await resolve(kitchen, requests[0].id, 'accept')).status, 204);
    assert.equal((await resolve(kitchen, requests[1].id, 'reject')).status, 204);
    assert.deepEqual([(await resolve(kitchen, requests[1].id, 'accept')).body.error.code], ['CHANGE_DECIDED']);
    assert.deepEqual(await notices(), [`order.changed ${order.id}`, `order.changed ${order.id}`]);

    assert.deepEqual((await kitchen.get('/api/v1/kitchen/changes')).body, []);
    const after = (await cashier.get(`/api/v1/orders/${order.id}`)).body;
    assert.deepEqual(
      after.items.map((l: { itemName: string; status: string }) => [l.itemName, l.status]),
      [['Mutton Rogan Josh', 'cancelled'], ['Egg Bhurji', 'preparing']],
    );
    assert.deepEqual((await ticketOf(order.orderNumber))!.lines.map((l) => l.itemName), ['Egg Bhurji']);
  });

  it('tells the kitchen of a dish cancelled before it started with a cancel notice', async () => {
    const order = await sentOrder([{ menuItemId: 'it-egg-curry', quantity: 2 }]);
    const line = order.items[0];
    const history = (await cashier.get(`/api/v1/orders/${order.id}/items/${line.id}/history`)).body;
    const changed = await cashier.post(`/api/v1/orders/${order.id}/items/${line.id}/change`, {
      requestId: randomUUID(),
      expectedVersion: order.version,
      quantity: 0,
      seen: history.stages,
    });
    assert.equal(changed.status, 200, JSON.stringify(changed.body));
    const mine = (await tickets()).filter((t) => t.orderNumber === order.orderNumber);
    assert.deepEqual(
      mine.map((t) => [t.lines.length, t.cancelledLines?.length ?? 0]),
      [[0, 1]],
      'the first ticket has nothing left to make; the notice names the cancelled dish',
    );
  });

  it('switches veg dishes to the veg kitchen for those allowed and says so as a menu change', async () => {
    assert.equal((await cashier.call('PUT', '/api/v1/kitchen/veg-mode', { on: true })).body.error.code, 'FORBIDDEN');
    const on = await kitchen.call('PUT', '/api/v1/kitchen/veg-mode', { on: true });
    assert.deepEqual(on.body, { on: true, sectionId: 'ks-veg', sectionName: 'Veg kitchen' });
    assert.deepEqual(await notices(), ['menu.changed']);
    const order = await sentOrder([{ menuItemId: 'it-butter-naan', quantity: 1 }, { menuItemId: 'it-mutton-rogan', quantity: 1 }]);
    assert.deepEqual(
      (await ticketOf(order.orderNumber))!.lines.map((l) => [l.itemName, l.kitchenSectionId]),
      [['Butter Naan', 'ks-veg'], ['Mutton Rogan Josh', 'ks-main']],
    );
    await kitchen.call('PUT', '/api/v1/kitchen/veg-mode', { on: false });
    const later = await sentOrder([{ menuItemId: 'it-butter-naan', quantity: 1 }]);
    assert.deepEqual((await ticketOf(later.orderNumber))!.lines.map((l) => l.kitchenSectionId), ['ks-tandoor']);
  });
});
