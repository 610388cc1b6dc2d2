import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach } from '../lib/browser.ts';
import { panel, tableCard } from '../lib/cashierScreens.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation } from '../lib/station.ts';

// The order writes with another till acting between the tries: the press's
// answer lost after it was made, cut before it was made, or held while
// Vikram (a second staff session through the relay) changes the same order.
// The screen shows done only what the main PC holds, and never takes
// Vikram's record as this press's. Counted from what the main PC recorded.

type Order = {
  id: string;
  version: number;
  orderNumber: number;
  status: string;
  guests: number;
  deliveryPersonId: string | null;
  items: { id: string; itemName: string; status: string; quantity: number; held?: boolean }[];
  billRequest: { id: string; status: string } | null;
};

describe('order writes with another till between the tries', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  let vikram: StaffApi;
  const pages = pagesClosedAfterEach('between-tries-orders');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    vikram = await staffApi('vikram');
  });

  const fault = (body: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { times: 1, ...body }) as Promise<{ id: number }>;
  /** The write's own fault has been met. */
  const taken = (method = 'POST') =>
    eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as { method: string }[], (f) => !f.some((x) => x.method === method));
  const orderOf = async (id: string): Promise<Order> => cashier.ok('GET', `/api/v1/orders/${id}`);
  const ticketsOf = async (orderNumber: number) =>
    ((await cashier.ok('GET', '/api/v1/kitchen/tickets?recentMinutes=100000')) as { orderNumber: number }[]).filter((k) => k.orderNumber === orderNumber).length;
  const live = (o: Order, name: string) => o.items.filter((l) => l.itemName === name && l.status !== 'cancelled');
  const failure = (page: Page) => page.locator('.panel-error, [role="dialog"] [role="alert"]');

  async function orderScreen(orderId: string, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { signin: `${user}:${user}-pass`, screen: 'order', order: orderId, look: 'classic', theme: 'classic', live: '0' });
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  const eggs = (quantity = 3) => openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', guests: 2, items: [{ menuItemId: 'it-egg-bhurji', quantity }] }) as Promise<Order>;
  const sent = async (o: Order): Promise<Order> => (await cashier.ok('POST', `/api/v1/orders/${o.id}/send`, { expectedVersion: o.version })).order;

  /**
   * Made with its answer lost while every read of an order waits: Vikram's
   * change lands before the press's read-back.
   */
  async function lostWhileVikramActs(path: string, press: () => Promise<unknown>, act: () => Promise<unknown>) {
    const slow = await fault({ method: 'GET', path: '/api/v1/orders/:id', delayMs: 2500, times: 0 });
    await fault({ method: 'POST', path, loseAnswer: true });
    await press();
    await taken();
    await act();
    await control(station.mainPc, 'DELETE', `/dev/faults/${slow.id}`);
  }
  /** Held at the main PC, then cut before it is made: Vikram's change lands meanwhile. */
  async function cutWhileVikramActs(method: string, path: string, press: () => Promise<unknown>, act: () => Promise<unknown>) {
    await fault({ method, path, drop: true, delayMs: 3000 });
    await press();
    await eventually(async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[]).length, (n) => n === 0);
    await act();
  }

  it('Add a dish: Egg Bhurji tapped, made with its answer lost while Vikram adds Dal Makhani: one Egg Bhurji of this press beside his, no failure', async (t) => {
    if (station.skip(t)) return;
    const order = await eggs(1);
    const page = await orderScreen(order.id);
    await lostWhileVikramActs(
      '/api/v1/orders/:id/items',
      () => page.getByTitle('Egg Bhurji', { exact: true }).click(),
      async () => {
        // Made, its answer lost: the order is one version on.
        const now = { version: order.version + 1 };
        await vikram.ok('POST', `/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: now.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
      },
    );
    // The repeat answers with the order as this press left it: Egg Bhurji ×2.
    await panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).locator('.dish-row__qty').getByText('2', { exact: true }).waitFor();
    await taken('GET');
    await afterPageTimers(page, 800);
    const held = await orderOf(order.id);
    assert.equal(live(held, 'Egg Bhurji').reduce((n, l) => n + l.quantity, 0), 2, 'one Egg Bhurji added by this press, not two');
    assert.equal(live(held, 'Dal Makhani').length, 1, 'Vikram’s dish');
    assert.equal(await failure(page).count(), 0, 'no failure beside what was done');
  });

  it('Send a dish: Send Now cut before it was made while Vikram sends the same dish: sent, one kitchen ticket', async (t) => {
    if (station.skip(t)) return;
    const order = await eggs(1);
    const page = await orderScreen(order.id);
    await panel(page).getByRole('button', { name: 'Change Egg Bhurji', exact: true }).click();
    const change = page.getByRole('dialog', { name: 'Change Egg Bhurji' });
    await cutWhileVikramActs(
      'POST',
      '/api/v1/orders/:id/items/:itemId/send',
      () => change.getByRole('button', { name: 'Send Now' }).click(),
      () => vikram.ok('POST', `/api/v1/orders/${order.id}/items/${order.items[0].id}/send`, { requestId: randomUUID(), expectedVersion: order.version }),
    );
    await eventually(() => panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).locator('.dish-row__state').textContent(), (s) => s === 'Sent 1');
    await afterPageTimers(page, 800);
    assert.equal(await ticketsOf(order.orderNumber), 1, 'one kitchen ticket: Vikram’s');
  });

  describe('Hold 2 of Egg Bhurji ×3 not sent', () => {
    const hold = async (page: Page) => {
      await panel(page).getByRole('button', { name: 'Change Egg Bhurji', exact: true }).click();
      const change = page.getByRole('dialog', { name: 'Change Egg Bhurji' });
      await change.getByRole('button', { name: 'Hold', exact: true }).click();
      await change.getByRole('button', { name: 'Hold 2' }).click();
    };
    const state = (page: Page) => panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).locator('.dish-row__state').textContent();
    const heldUnits = (o: Order) => live(o, 'Egg Bhurji').reduce((n, l) => n + (l.held ? l.quantity : 0), 0);

    it('its answer lost: done, held once', async (t) => {
      if (station.skip(t)) return;
      const order = await eggs();
      const page = await orderScreen(order.id);
      await fault({ method: 'POST', path: '/api/v1/orders/:id/items/:itemId/hold', loseAnswer: true });
      await hold(page);
      await eventually(() => state(page), (s) => s === 'Not sent 1 · On hold 2');
      await taken();
      await afterPageTimers(page, 500);
      assert.equal(await failure(page).count(), 0, 'no failure beside what was done');
      assert.equal(heldUnits(await orderOf(order.id)), 2);
    });

    it('cut before it was made: not held, its failure shown', async (t) => {
      if (station.skip(t)) return;
      const order = await eggs();
      const page = await orderScreen(order.id);
      await fault({ method: 'POST', path: '/api/v1/orders/:id/items/:itemId/hold', drop: true });
      await hold(page);
      await failure(page).first().waitFor();
      assert.equal(await state(page), 'Not sent 3');
      assert.equal(heldUnits(await orderOf(order.id)), 0, 'nothing held');
    });

    it('its answer lost and Vikram taking the held dishes off before it is read back: his change shown with the failure, never said done', async (t) => {
      if (station.skip(t)) return;
      const order = await eggs();
      const page = await orderScreen(order.id);
      await lostWhileVikramActs(
        '/api/v1/orders/:id/items/:itemId/hold',
        () => hold(page),
        async () => {
          // Read where no fault slows it: the press's read-back is still on its way.
          const now = ((await control(station.mainPc, 'GET', '/dev/orders')) as { id: string; version: number; lines: { id: string; held: boolean }[] }[]).find((o) => o.id === order.id)!;
          const line = now.lines.find((l) => l.held)!;
          await vikram.ok('POST', `/api/v1/orders/${order.id}/items/${line.id}/cancel`, { expectedVersion: now.version, reason: '' });
        },
      );
      await failure(page).first().waitFor();
      const held = await orderOf(order.id);
      assert.equal(heldUnits(held), 0, 'nothing held now');
      await eventually(async () => (await state(page))?.includes('On hold') ?? false, (h) => !h);
    });
  });

  describe('Take back a cancel request on Egg Bhurji ×3 the kitchen is preparing', () => {
    async function asked() {
      const order = await sent(await eggs());
      const ravi = await staffApi('ravi');
      const line = order.items[0];
      await ravi.ok('POST', `/api/v1/kitchen/lines/${line.id}/status`, { status: 'preparing' });
      const now = await orderOf(order.id);
      const history = await cashier.ok('GET', `/api/v1/orders/${order.id}/items/${line.id}/history`);
      await cashier.ok('POST', `/api/v1/orders/${order.id}/items/${line.id}/change`, { requestId: randomUUID(), expectedVersion: now.version, quantity: 2, seen: history.stages });
      const [request] = (await ravi.ok('GET', '/api/v1/kitchen/changes')) as { id: string }[];
      const page = await orderScreen(order.id);
      await panel(page).getByRole('button', { name: 'Change Egg Bhurji', exact: true }).click();
      const change = page.getByRole('dialog', { name: 'Change Egg Bhurji' });
      await change.getByText(/^Waiting for the kitchen: cancel 1 × Egg Bhurji/).waitFor();
      return { order, ravi, request, page, change };
    }
    const statusOf = async (orderId: string) => ((await control(station.mainPc, 'GET', '/dev/orders')) as { id: string; changes: { status: string }[] }[]).find((o) => o.id === orderId)!.changes.map((c) => c.status);

    it('its answer lost: taken back, no failure', async (t) => {
      if (station.skip(t)) return;
      const { order, page, change } = await asked();
      await fault({ method: 'POST', path: '/api/v1/orders/:id/changes/:changeId/withdraw', loseAnswer: true });
      await change.getByRole('button', { name: 'Take back' }).click();
      await change.getByText(/^Waiting for the kitchen/).waitFor({ state: 'detached' });
      await taken();
      await afterPageTimers(page, 500);
      assert.equal(await change.getByRole('alert').count(), 0, 'no failure beside what was done');
      assert.deepEqual(await statusOf(order.id), ['withdrawn']);
    });

    it('cut before it was made: still waiting, its failure shown', async (t) => {
      if (station.skip(t)) return;
      const { order, change } = await asked();
      await fault({ method: 'POST', path: '/api/v1/orders/:id/changes/:changeId/withdraw', drop: true });
      await change.getByRole('button', { name: 'Take back' }).click();
      await change.getByRole('alert').waitFor();
      assert.deepEqual(await statusOf(order.id), ['pending'], 'still waiting for the kitchen');
    });

    it('cut on its way while the kitchen keeps the dish: the kitchen’s answer said, never taken back', async (t) => {
      if (station.skip(t)) return;
      const { order, ravi, request, change } = await asked();
      await cutWhileVikramActs(
        'POST',
        '/api/v1/orders/:id/changes/:changeId/withdraw',
        () => change.getByRole('button', { name: 'Take back' }).click(),
        () => ravi.ok('POST', `/api/v1/kitchen/changes/${request.id}/resolve`, { decision: 'reject', note: 'Already made' }),
      );
      await change.getByRole('alert').filter({ hasText: /^The kitchen answered this cancel request first/ }).waitFor();
      assert.deepEqual(await statusOf(order.id), ['rejected'], 'decided by the kitchen, kept');
    });
  });

  describe('Cancel order of Egg Bhurji ×3 not sent', () => {
    const cancel = async (page: Page, orderNumber: number) => {
      await page.getByRole('button', { name: 'Cancel order' }).click();
      await page.getByRole('dialog', { name: `Cancel order #${orderNumber}` }).getByRole('button', { name: 'Cancel it' }).click();
    };
    const gone = (page: Page) => eventually(() => page.evaluate(() => (window as unknown as { __back: string[] }).__back.length), (n) => n === 1);

    it('its answer lost: cancelled, once, and the screen goes back', async (t) => {
      if (station.skip(t)) return;
      const order = await eggs();
      const page = await orderScreen(order.id);
      await fault({ method: 'POST', path: '/api/v1/orders/:id/cancel', loseAnswer: true });
      await cancel(page, order.orderNumber);
      await gone(page);
      await taken();
      assert.equal((await orderOf(order.id)).status, 'cancelled');
    });

    it('cut on its way while Vikram adds Dal Makhani: the order stays open with his dish, the failure said, never cancelled', async (t) => {
      if (station.skip(t)) return;
      const order = await eggs();
      const page = await orderScreen(order.id);
      await cutWhileVikramActs(
        'POST',
        '/api/v1/orders/:id/cancel',
        () => cancel(page, order.orderNumber),
        () => vikram.ok('POST', `/api/v1/orders/${order.id}/items`, { requestId: randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] }),
      );
      await failure(page).first().waitFor();
      await afterPageTimers(page, 500);
      const held = await orderOf(order.id);
      assert.equal(held.status, 'open', 'not cancelled');
      assert.equal(live(held, 'Dal Makhani').length, 1);
      assert.equal(await page.evaluate(() => (window as unknown as { __back: string[] }).__back.length), 0, 'the screen stays on the order');
    });
  });

  it('Guests 5 typed, cut on its way while Vikram sets 4: his 4 shown with the failure, never said saved', async (t) => {
    if (station.skip(t)) return;
    const order = await eggs();
    const page = await orderScreen(order.id);
    const guests = page.getByRole('textbox', { name: 'Guests' });
    await guests.fill('5');
    await cutWhileVikramActs(
      'PATCH',
      '/api/v1/orders/:id',
      () => guests.press('Enter'),
      () => vikram.ok('PATCH', `/api/v1/orders/${order.id}`, { expectedVersion: order.version, guests: 4 }),
    );
    await failure(page).first().waitFor();
    await eventually(() => guests.inputValue(), (v) => v === '4');
    assert.equal((await orderOf(order.id)).guests, 4, 'Vikram’s, not this press’s');
  });

  it('Delivery person Ramesh chosen on D1, cut on its way while Vikram chooses Suresh: Suresh shown with the failure, never said done', async (t) => {
    if (station.skip(t)) return;
    const d1 = await orderOf('ord-12');
    const order: Order = await cashier.ok('POST', `/api/v1/orders/${d1.id}/delivery-person`, { expectedVersion: d1.version, deliveryPersonId: null });
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    await page.getByRole('tab', { name: /^Delivery/ }).click();
    await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: new RegExp(`#${order.orderNumber}`) }).click();
    const person = page.getByRole('combobox', { name: 'Delivery person' });
    await person.waitFor();
    const other = 'rider-2';
    await cutWhileVikramActs(
      'POST',
      '/api/v1/orders/:id/delivery-person',
      () => person.selectOption('rider-1'),
      () => vikram.ok('POST', `/api/v1/orders/${order.id}/delivery-person`, { expectedVersion: order.version, deliveryPersonId: other }),
    );
    await failure(page).first().waitFor();
    await eventually(() => person.inputValue(), (v) => v === other);
    assert.equal((await orderOf(order.id)).deliveryPersonId, other, 'Vikram’s choice');
  });

  it('Take a shared table away: T3 A cut on its way while Vikram takes it away: gone, no failure; one T3 A, taken away', async (t) => {
    if (station.skip(t)) return;
    await eggs();
    await cashier.ok('POST', '/api/v1/tables/t-hall-3/share', { suffix: 'A' });
    const tables = async () =>
      ((await cashier.ok('GET', '/api/v1/floors?kind=all')) as { tables: { id: string; name: string; isActive: boolean }[] }[]).flatMap((f) => f.tables).filter((tb) => tb.name === 'T3 A');
    const [child] = await tables();
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    await tableCard(page, 'T3').filter({ hasText: '#' }).click();
    await panel(page).locator('.order-card__title', { hasText: /^Table T3$/ }).waitFor();
    await page.getByRole('button', { name: 'Share Table' }).click();
    const share = page.getByRole('dialog', { name: 'Share Table' });
    const take = share.getByRole('button', { name: 'Take away T3 A' });
    await cutWhileVikramActs('DELETE', '/api/v1/tables/:id/share', () => take.click(), () => vikram.ok('DELETE', `/api/v1/tables/${child.id}/share`));
    await take.waitFor({ state: 'detached' });
    await afterPageTimers(page, 500);
    assert.equal(await share.getByRole('alert').count(), 0, 'no failure for a table that went');
    assert.deepEqual((await tables()).map((tb) => tb.isActive), [false], 'one T3 A, taken away');
  });

  describe('Arjun’s bill request on T3', () => {
    it('its answer lost: asked, one request; its cancel with the answer lost: no request waits; asked again and cut while Priya takes it: said as hers, never cancelled', async (t) => {
      if (station.skip(t)) return;
      const order = await sent(await eggs());
      const page = await orderScreen(order.id, 'arjun');
      const requests = async () => ((await cashier.ok('GET', '/api/v1/bill-requests?status=active')) as { id: string; orderId: string; status: string }[]).filter((r) => r.orderId === order.id);
      const ask = async () => {
        await page.getByRole('button', { name: 'Request bill' }).click();
        await page.getByRole('dialog', { name: 'Request bill' }).getByRole('button', { name: 'Request bill' }).click();
      };

      await fault({ method: 'POST', path: '/api/v1/orders/:id/bill-request', loseAnswer: true });
      await ask();
      await page.getByRole('button', { name: 'Bill requested' }).waitFor();
      await taken();
      await afterPageTimers(page, 500);
      assert.equal(await failure(page).count(), 0, 'no failure beside a bill that is asked for');
      assert.equal((await requests()).length, 1, 'one bill request');

      await fault({ method: 'POST', path: '/api/v1/bill-requests/:id/cancel', loseAnswer: true });
      await page.getByRole('button', { name: 'Cancel request' }).click();
      await page.getByRole('button', { name: 'Request bill' }).waitFor();
      await taken();
      await afterPageTimers(page, 500);
      assert.equal(await failure(page).count(), 0, 'no failure beside a request taken back');
      assert.equal((await requests()).length, 0, 'no request waits');

      await ask();
      await page.getByRole('button', { name: 'Bill requested' }).waitFor();
      const [request] = await requests();
      await cutWhileVikramActs(
        'POST',
        '/api/v1/bill-requests/:id/cancel',
        () => page.getByRole('button', { name: 'Cancel request' }).click(),
        () => cashier.ok('POST', `/api/v1/bill-requests/${request.id}/accept`, {}),
      );
      await page.getByText(/took the bill request first and is making the bill\.$/).waitFor();
      assert.deepEqual((await requests()).map((r) => r.status), ['accepted'], 'Priya’s, never cancelled');
    });
  });
});
