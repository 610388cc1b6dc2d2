import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, resizeTo, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation, signIn } from '../lib/station.ts';

// A write whose answer was lost is settled against what the main PC holds
// now, while another till (Vikram, a second staff session through the relay)
// changes the same order between the tries: one press makes one order, one
// bill of all the merged tables, one kitchen ticket, and the screen says what
// the main PC holds. Through the real relay and the development main PC
// (`loseAnswer`: made, answer cut; `drop`: cut before it is made), counted
// from what the main PC recorded.

const STILL_UNKNOWN = /^No answer came back, also when (the same request|it) was sent again/;
const CREATION_UNKNOWN =
  'No answer came back, also when it was sent again: the order may have been made. Pressing again checks it first; nothing new is made until it is known.';

describe('after a lost answer, what the main PC holds now', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  let vikram: StaffApi;
  const pages = pagesClosedAfterEach('now');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    vikram = await staffApi('vikram');
  });

  /** The next `times` writes to the route: made with the answer cut, or cut before they are made. */
  const fault = (kind: 'loseAnswer' | 'drop', method: string, path: string, times: number) =>
    control(station.mainPc, 'POST', '/dev/faults', { method, path, [kind]: true, times });
  /** The faults not fired yet, cleared: the press's outcome is read before what its repeat did is asserted. */
  const faultsLeft = async () => {
    const left = (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[];
    await control(station.mainPc, 'DELETE', '/dev/faults');
    return left.length;
  };
  /** Every fault asked for has fired (the press and its own repeat). */
  const faultsFired = () => eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (faults) => faults.length === 0, 15_000);
  const orderOf = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const billOf = async (id: string) => (await cashier.get(`/api/v1/bills/${id}`)).body;
  const billsOfOrder = async (orderNumber: number) =>
    ((await cashier.get('/api/v1/bills')).body as { id: string; orderNumber: number; status: string }[]).filter((b) => b.orderNumber === orderNumber);
  const ticketsOf = async (orderNumber: number) =>
    ((await cashier.get('/api/v1/kitchen/tickets?recentMinutes=100000')).body as { orderNumber: number }[]).filter((k) => k.orderNumber === orderNumber).length;
  const openOrders = async () => (await cashier.get('/api/v1/orders')).body as { id: string; orderType: string; customerId: string | null; customerName: string | null; customerPhone: string | null; deliveryAddress: string | null; source: string; orderNumber: number }[];
  /** The page drops a second press of the same button within 700 ms; a cashier's next press comes later. */
  const pressLater = async (button: Locator) => {
    await button.page().waitForTimeout(750);
    await button.click();
  };

  async function cashierControl(look: 'classic' | 'modern'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', look);
    return page;
  }
  const merge = async () => {
    const merged = await vikram.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] });
    assert.ok(merged.status < 300, JSON.stringify(merged.body));
  };
  const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
  const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
  const checkout = (page: Page) => page.locator('.dialog.checkout');

  describe('merged tables', () => {
    it('a waiter’s bill request opens the checkout on one table of a merge: no bill is made for that table alone', async (t) => {
      if (station.skip(t)) return;
      await merge();
      const arjun = await staffApi('arjun');
      const asked = await arjun.post('/api/v1/orders/ord-4/bill-request', {});
      assert.ok(asked.status < 300, JSON.stringify(asked.body));
      const page = await cashierControl('modern');
      await page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: /^Bill requests, 2 pending$/ }).click();
      const requests = page.getByRole('region', { name: 'Bill requests' });
      await requests.locator('.bill-request', { hasText: 'T2' }).getByRole('button', { name: 'OPEN & GENERATE BILL' }).click();
      const gate = checkout(page).getByRole('alert').filter({ hasText: /^T2 \+ T9 are merged: their one bill is made for the tables together/ });
      await gate.or(checkout(page).getByRole('button', { name: /^Pay ₹/ })).waitFor();
      assert.deepEqual([(await orderOf('ord-4')).bill, (await orderOf('ord-6')).bill], [null, null], 'no bill for one table of the merge');
      await gate.waitFor();
      await shootAtBothSizes(page, 'now-merged-checkout-gate');
      await checkout(page).getByText('Close', { exact: true }).click();
      await checkout(page).waitFor({ state: 'detached' });

      // Billed together from the panel, the one bill holds both tables.
      await panel(page).getByRole('tab', { name: 'Billing' }).click();
      await panel(page).getByRole('button', { name: 'Bill & pay' }).click();
      await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
      const [two, nine] = [await orderOf('ord-4'), await orderOf('ord-6')];
      assert.ok(two.bill && two.bill.id === nine.bill?.id, 'one bill for both tables');
    });

    it('the bill got no answer twice; another till took it back and gave T9 a dish; left and opened again, Bill & pay bills both tables together', async (t) => {
      if (station.skip(t)) return;
      await merge();
      const t9Tickets = await ticketsOf(1006);
      const page = await cashierControl('modern');
      const table = (name: string) => page.getByRole('button', { name: new RegExp(`^${name}\\b`) });
      await table('T2').click();
      await panel(page).getByText(/^Merged: T2 \+ T9 · together /).waitFor();
      await panel(page).getByRole('tab', { name: 'Billing' }).click();

      await fault('loseAnswer', 'POST', '/api/v1/orders/:id/bill-merged-tables', 2);
      await panel(page).getByRole('button', { name: 'Bill & pay' }).click();
      await faultsFired();
      // The group read again shows its bill: the line that said it was not known goes.
      await panel(page).getByText(/^Merged: T2 \+ T9 · one bill ST\//).waitFor();
      await panel(page).getByRole('button', { name: /^Take payment/ }).waitFor();
      const noteGone = await eventually(() => panel(page).locator('.panel-error').count(), (n) => n === 0, 15_000).then(
        () => true,
        () => false,
      );
      const lost = (await orderOf('ord-4')).bill;
      assert.ok(lost && (await orderOf('ord-6')).bill?.id === lost.id, 'the lost press billed both tables');

      // Vikram takes the bill back, adds Dal Makhani to T9 and sends it.
      assert.equal((await vikram.post(`/api/v1/bills/${lost.id}/add-items`, {})).status, 204);
      const nine = await orderOf('ord-6');
      const added = await vikram.post('/api/v1/orders/ord-6/items', { requestId: randomUUID(), expectedVersion: nine.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
      assert.equal(added.status, 200, JSON.stringify(added.body));
      const sent = await vikram.post('/api/v1/orders/ord-6/send', { expectedVersion: added.body.version });
      assert.equal(sent.status, 200, JSON.stringify(sent.body));
      const together = (await vikram.get('/api/v1/orders/ord-4/merge-group')).body.subtotalMinor as number;

      await panel(page).getByText(/^Merged: T2 \+ T9 · together .* Bill & pay bills them all\.$/).waitFor();
      await nav(page, 'Home').click();
      await table('T5').click();
      await panel(page).locator('.order-card__number', { hasText: '#1005' }).waitFor();
      await nav(page, 'Home').click();
      await table('T2').click();
      await panel(page).locator('.order-card__number', { hasText: '#1004' }).waitFor();
      await panel(page).getByRole('tab', { name: 'Billing' }).click();
      await pressLater(panel(page).getByRole('button', { name: 'Bill & pay' }));
      await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
      await shootAtBothSizes(page, 'now-merged-billed-again');

      const [two, withDal] = [await orderOf('ord-4'), await orderOf('ord-6')];
      assert.ok(two.bill && withDal.bill, 'both tables are billed');
      assert.equal(withDal.bill.id, two.bill.id, 'one bill holds both tables');
      const bill = await billOf(two.bill.id);
      assert.equal(bill.status, 'unpaid');
      assert.equal(bill.subtotalMinor, together, 'the bill holds all that the tables hold now');
      assert.ok(bill.lines.some((l: { itemName: string }) => l.itemName === 'Dal Makhani'), 'T9’s new dish is on it');
      assert.deepEqual((await billsOfOrder(1004)).map((b) => b.status).sort(), ['unpaid', 'void'], 'the bill taken back, and one bill made since');
      assert.equal(await ticketsOf(1006), t9Tickets + 1, 'one kitchen ticket for the dish');
      assert.ok(noteGone, 'the line that said the bill was not known went once the bill was known');
    });
  });

  it('Classic T2 merged with T5, the answer lost while Vikram moves T5’s order to T6: the merge is read back by its orders and shown made; one group of #1004 and #1005', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('classic');
    const tables = page.getByRole('group', { name: /tables$|^Tables$/ });
    await tables.getByRole('button', { name: /^T2 / }).click();
    await page.getByRole('button', { name: 'Merge Table' }).click();
    const dialog = page.getByRole('dialog', { name: 'Merge Tables' });
    await dialog.getByRole('checkbox', { name: 'Select T5' }).check();
    // Held at the main PC, made, and its answer cut; Vikram moves #1005 while it is held.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/orders/merge-tables', loseAnswer: true, delayMs: 3000, times: 1 });
    await dialog.getByRole('button', { name: 'Merge tables' }).click();
    await faultsFired();
    const moved = await vikram.post('/api/v1/orders/ord-5/move', { expectedVersion: (await orderOf('ord-5')).version, tableId: 't-hall-6' });
    assert.equal(moved.status, 200, JSON.stringify(moved.body));
    // Closed as made, or a failure said: whichever comes first.
    const failure = dialog.getByRole('alert');
    await eventually(async () => (await dialog.count()) === 0 || (await failure.count()) > 0, (ended) => ended);
    assert.equal((await dialog.count()) > 0 ? await failure.textContent() : null, null, 'no failure said for a merge that was made');
    await page.getByText(/^Merged: T2 \+ T6 · together /).waitFor();
    await shootAtBothSizes(page, 'now-merge-moved-meanwhile');
    await resizeTo(page, 1024, 768);
    await screenshot(page, 'now-merge-moved-meanwhile-1024x768');
    await resizeTo(page, 1366, 768);
    const groups = (await control(station.mainPc, 'GET', '/dev/merge-groups')) as { orderIds: string[] }[];
    assert.deepEqual(groups.map((g) => g.orderIds), [['ord-4', 'ord-5']], 'one group of #1004 and #1005');
    assert.equal((await orderOf('ord-5')).tableId, 't-hall-6');
  });

  for (const look of ['classic', 'modern'] as const) {
    it(`${look === 'classic' ? 'Classic' : 'Modern'}: a booking seated by “Seat … & start order” whose seated write is cut while Vikram changes its note: said, with Try again; tried again, seated, his note kept`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl(look);
      const bookings = async () => (await cashier.get('/api/v1/reservations')).body as { id: string; customerName: string; status: string; notes: string; tableId: string; phone: string; guests: number; reservedFor: string }[];
      const booking = (await bookings()).find((b) => b.customerName === 'Meera Pillai')!;
      const t11 = look === 'classic' ? page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T11 / }) : page.getByRole('button', { name: /^T11\b/ });
      await t11.click();
      await page.getByRole('button', { name: /^Seat Meera Pillai/ }).click();
      await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/reservations/:id/status', drop: true, delayMs: 3000, times: 1 });
      await page.getByRole('button', { name: 'Start order' }).click();
      await faultsFired();
      const changed = await vikram.call('PUT', `/api/v1/reservations/${booking.id}`, {
        tableId: booking.tableId,
        customerName: booking.customerName,
        phone: booking.phone ?? '',
        guests: booking.guests,
        reservedFor: booking.reservedFor,
        notes: 'Window side, a cake at dessert, two high chairs',
      });
      assert.equal(changed.status, 200, JSON.stringify(changed.body));
      const alert = page.getByRole('alert').filter({ hasText: /^The booking could not be marked seated: / });
      await alert.waitFor();
      const onT11 = ((await cashier.get('/api/v1/orders')).body as { id: string; tableId: string | null }[]).filter((o) => o.tableId === 't-hall-11');
      assert.equal(onT11.length, 1, 'one order on T11');
      assert.equal((await bookings()).find((b) => b.id === booking.id)?.status, 'booked', 'not seated by the cut write');
      await shootAtBothSizes(page, `now-booking-not-seated-${look}`);
      await resizeTo(page, 1024, 768);
      await screenshot(page, `now-booking-not-seated-${look}-1024x768`);
      await resizeTo(page, 1366, 768);
      await alert.getByRole('button', { name: 'Try again' }).click();
      await alert.waitFor({ state: 'detached' });
      const seated = (await bookings()).find((b) => b.id === booking.id)!;
      assert.deepEqual([seated.status, seated.notes], ['seated', 'Window side, a cake at dessert, two high chairs']);
      assert.equal(((await cashier.get('/api/v1/orders')).body as { tableId: string | null }[]).filter((o) => o.tableId === 't-hall-11').length, 1, 'still one order on T11');
    });
  }

  describe('a new order whose answer was lost', () => {
    const MEERA = '9876500011';
    const meeras = async () => (await openOrders()).filter((o) => o.customerPhone === MEERA);

    it('Classic takeaway: no answer to the press nor its repeat; Cancel, New order again with the name changed: one order, holding the name typed last', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Takeaway/ }).click();
      const start = async () => {
        await page.getByRole('button', { name: 'New takeaway order' }).click();
        const dialog = page.getByRole('dialog', { name: 'New takeaway order' });
        await dialog.waitFor();
        return dialog;
      };
      let dialog = await start();
      await dialog.getByLabel('Phone').fill(MEERA);
      await dialog.getByLabel('Customer name').fill('Meera Iyer');
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      const startOrder = () => dialog.getByRole('button', { name: 'Start order' });
      await startOrder().click();
      await eventually(() => startOrder().textContent(), (text) => text === 'Start order');
      const said = await dialog.getByRole('alert').textContent();
      const left = await faultsLeft();
      assert.equal((await meeras()).length, 1, 'the lost press made the order');
      await shootAtBothSizes(page, 'now-new-order-unknown');

      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      dialog = await start();
      // The dialog says at once what is not settled.
      const saidAtOpen = (await dialog.getByRole('alert').count()) > 0 ? await dialog.getByRole('alert').textContent() : null;
      await dialog.getByLabel('Phone').fill(MEERA);
      await dialog.getByLabel('Customer name').fill('Meera I.');
      await startOrder().click();
      await dialog.waitFor({ state: 'detached' });
      const [one, ...more] = await meeras();
      assert.equal(more.length, 0, 'one order');
      assert.deepEqual([one.orderType, one.customerName], ['takeaway', 'Meera I.']);
      await page.locator('.order-card__number', { hasText: `#${one.orderNumber}` }).waitFor();
      assert.deepEqual([said, saidAtOpen, left], [CREATION_UNKNOWN, CREATION_UNKNOWN, 0], 'the press and its own repeat got no answer, and it is said');
    });

    it('Modern delivery: no answer twice, then another address and name in the same dialog: one order, holding what was typed last', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('modern');
      await nav(page, 'Orders').click();
      await page.getByRole('button', { name: 'New Delivery order' }).click();
      const dialog = page.getByRole('dialog', { name: 'New delivery order' });
      await dialog.getByRole('button', { name: 'Swiggy' }).waitFor();
      await dialog.getByLabel('Phone').fill(MEERA);
      await dialog.getByLabel('Customer name').fill('Meera Iyer');
      await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await eventually(() => dialog.getByRole('button', { name: /^(Start order|Opening…)$/ }).textContent(), (text) => text === 'Start order');
      const said = await dialog.getByRole('alert').textContent();
      const left = await faultsLeft();

      await dialog.getByLabel('Customer name').fill('Meera Pillai');
      await dialog.getByLabel('Delivery address').fill('14 Lake Road, Indiranagar');
      await pressLater(dialog.getByRole('button', { name: 'Start order' }));
      await dialog.waitFor({ state: 'detached' });
      const [one, ...more] = await meeras();
      assert.equal(more.length, 0, 'one order');
      assert.deepEqual([one.orderType, one.customerName, one.deliveryAddress], ['delivery', 'Meera Pillai', '14 Lake Road, Indiranagar']);
      assert.deepEqual([said, left], [CREATION_UNKNOWN, 0], 'the press and its own repeat got no answer, and it is said');
    });

    it('Modern quick bill: no answer twice, then a takeaway typed for Meera: the walk-in’s order is said as made and gets nothing of hers; she gets her own', async (t) => {
      if (station.skip(t)) return;
      const before = new Set((await openOrders()).map((o) => o.id));
      const page = await cashierControl('modern');
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      await panel(page).getByRole('tablist', { name: 'Order type' }).getByRole('tab', { name: 'Quick Bill' }).click();
      const toast = page.locator('.modern__toast');
      await eventually(async () => ((await toast.count()) > 0 ? await toast.textContent() : null), (text) => text !== null && !text.includes('Checking'));
      const said = await toast.textContent();
      const left = await faultsLeft();
      const [walkIn, ...moreMade] = (await openOrders()).filter((o) => !before.has(o.id));
      assert.equal(moreMade.length, 0, 'the lost press made the quick bill');

      await nav(page, 'Orders').click();
      await page.getByRole('button', { name: 'New PickUp order' }).click();
      const dialog = page.getByRole('dialog', { name: 'New takeaway order' });
      await dialog.getByLabel('Phone').waitFor();
      const saidAtOpen = (await dialog.getByRole('alert').count()) > 0 ? await dialog.getByRole('alert').textContent() : null;
      await dialog.getByLabel('Phone').fill(MEERA);
      await dialog.getByLabel('Customer name').fill('Meera Iyer');
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await dialog.waitFor({ state: 'detached' });
      await toast
        .filter({ hasText: `Order #${walkIn.orderNumber} was made: it was pressed earlier without an answer, and it stands as it was pressed. This press makes an order of its own.` })
        .waitFor();
      const [one, ...more] = await meeras();
      assert.equal(more.length, 0, 'one order for Meera');
      assert.notEqual(one.id, walkIn.id, 'her own');
      assert.deepEqual([one.orderType, one.customerName], ['takeaway', 'Meera Iyer']);
      assert.equal((await orderOf(walkIn.id)).customerName, null, 'the walk-in’s order got nothing of hers');
      assert.equal((await openOrders()).filter((o) => !before.has(o.id)).length, 2);
      assert.deepEqual([said, saidAtOpen, left], [CREATION_UNKNOWN, CREATION_UNKNOWN, 0], 'the press and its own repeat got no answer, and it is said');
    });
  });

  describe('a new order whose answer was lost, moved at another till before it was settled', () => {
    const ordersOn = async (tableId: string) =>
      ((await cashier.get('/api/v1/orders')).body as { id: string; orderNumber: number; tableId: string | null; customerName: string | null; items: { itemName: string }[] }[]).filter(
        (o) => o.tableId === tableId,
      );
    const vikramMoves = async (orderId: string, tableId: string) => {
      const moved = await vikram.post(`/api/v1/orders/${orderId}/move`, { expectedVersion: (await orderOf(orderId)).version, tableId });
      assert.equal(moved.status, 200, JSON.stringify(moved.body));
    };
    const note = (page: Page) => page.locator('.classic__earlier span');
    const movedNote = (orderNumber: number, where: string) =>
      `Order #${orderNumber}, pressed earlier without an answer, was made, but it no longer stands where it was pressed for: it is ${where} now. This press makes an order of its own.`;
    const tile = (page: Page, group: RegExp | string, name: string) => page.getByRole('group', { name: group }).getByRole('button', { name: new RegExp(`^${name} `) });
    const panelTitle = (page: Page, title: string) => page.locator('.order-card__title', { hasText: new RegExp(`^${title}$`) });

    it('Classic Dine-in: the tap on free T1 gets no answer twice; Vikram moves the order to T3; T1 tapped again opens an order of its own, and Egg Bhurji lands on T1', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      const t1 = tile(page, /tables$|^Tables$/, 'T1');
      await t1.filter({ hasText: 'Available' }).waitFor();
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      await t1.click();
      await page.getByRole('alert').filter({ hasText: CREATION_UNKNOWN }).waitFor();
      const left = await faultsLeft();
      const [lost, ...more] = await ordersOn('t-hall-1');
      assert.deepEqual([more.length, left], [0, 0], 'the lost press made one order on T1');

      await vikramMoves(lost.id, 't-hall-3');
      await t1.filter({ hasText: 'Available' }).waitFor();
      await pressLater(t1);
      await panelTitle(page, 'Table T1').waitFor();
      await page.locator('.item-tile', { hasText: 'Egg Bhurji' }).click();
      await eventually(() => ordersOn('t-hall-1'), (orders) => orders.some((o) => o.items.some((l) => l.itemName === 'Egg Bhurji')));
      const said = await note(page).textContent();
      await shootAtBothSizes(page, 'now-creation-moved-table');

      const [onT1, ...moreOnT1] = await ordersOn('t-hall-1');
      const onT3 = await orderOf(lost.id);
      assert.equal(moreOnT1.length, 0, 'one order on T1');
      assert.notEqual(onT1.id, lost.id, 'T1’s order is one of its own');
      assert.deepEqual(
        onT1.items.map((l) => l.itemName),
        ['Egg Bhurji'],
      );
      assert.deepEqual([onT3.tableId, onT3.items.length], ['t-hall-3', 0], 'the order moved to T3 got nothing');
      assert.equal(said, movedNote(lost.orderNumber, 'a Dine-in order on table T3'));
    });

    it('Classic PickUp: the order for box P2 gets no answer twice; Vikram moves it to P3; P2’s dialog for Rahul Verma makes P2 an order of its own, and P3’s keeps its name', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Takeaway/ }).click();
      const p2 = tile(page, 'Takeaway boxes', 'P2');
      const start = async (name: string, phone: string) => {
        await p2.click();
        const dialog = page.getByRole('dialog', { name: 'New takeaway order' });
        await dialog.getByLabel('Phone').fill(phone);
        await dialog.getByLabel('Customer name').fill(name);
        return dialog;
      };
      let dialog = await start('Meera Iyer', '9876500011');
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await dialog.getByRole('alert').filter({ hasText: CREATION_UNKNOWN }).waitFor();
      const left = await faultsLeft();
      const [lost, ...more] = await ordersOn('t-pickup-2');
      assert.deepEqual([more.length, left, lost.customerName], [0, 0, 'Meera Iyer'], 'the lost press made one order in P2');
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });

      await vikramMoves(lost.id, 't-pickup-3');
      await p2.filter({ hasNotText: `#${lost.orderNumber}` }).waitFor();
      dialog = await start('Rahul Verma', '9900011223');
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('.order-card__title', { hasText: /P2/ }).waitFor();
      const said = await note(page).textContent();

      const [inP2, ...moreInP2] = await ordersOn('t-pickup-2');
      const inP3 = await orderOf(lost.id);
      assert.equal(moreInP2.length, 0, 'one order in P2');
      assert.notEqual(inP2.id, lost.id, 'P2’s order is one of its own');
      assert.equal(inP2.customerName, 'Rahul Verma');
      assert.deepEqual([inP3.tableId, inP3.customerName], ['t-pickup-3', 'Meera Iyer'], 'the order moved to P3 keeps its name');
      assert.equal(said, movedNote(lost.orderNumber, 'a Takeaway order in box P3'));
    });
  });

  describe('a new order with no box whose answer was lost, then another customer’s press', () => {
    const MEERA = { name: 'Meera Iyer', phone: '9876500011' };
    const RAHUL = { name: 'Rahul Verma', phone: '9876500022' };
    const digits = (text: string | null) => (text ?? '').replace(/\D/gu, '');
    const madeNote = (orderNumber: number) =>
      `Meera Iyer's order #${orderNumber} was made: it was pressed earlier without an answer, and it stands as it was pressed. This press makes an order of its own.`;
    type Held = { id: string; orderNumber: number; orderType: string; tableId: string | null; customerName: string | null; customerPhone: string | null; lines: { itemName: string; quantity: number }[] };
    /** The open orders as the main PC holds them, with their lines. */
    const held = async () =>
      ((await control(station.mainPc, 'GET', '/dev/orders')) as (Held & { status: string })[]).filter((o) => o.status === 'open');
    const ofPhone = async (phone: string) => (await held()).filter((o) => digits(o.customerPhone) === phone);
    const creationsKept = () => owedEntriesIn(station.dataDir).filter((e) => e.kind === 'creation').length;
    const vikramAdds = async (orderId: string, menuItemId: string) => {
      const added = await vikram.post(`/api/v1/orders/${orderId}/items`, { requestId: randomUUID(), expectedVersion: (await orderOf(orderId)).version, items: [{ menuItemId, quantity: 1 }] });
      assert.equal(added.status, 200, JSON.stringify(added.body));
    };

    async function typedFor(page: Page, look: 'classic' | 'modern', type: 'takeaway' | 'delivery', who: { name: string; phone: string } | null) {
      const title = type === 'takeaway' ? 'New takeaway order' : 'New delivery order';
      if (look === 'classic') {
        await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: type === 'takeaway' ? /^Takeaway/ : /^Delivery/ }).click();
        await page.getByRole('button', { name: title }).click();
      } else {
        await nav(page, 'Orders').click();
        await page.getByRole('button', { name: type === 'takeaway' ? 'New PickUp order' : 'New Delivery order' }).click();
      }
      const dialog = page.getByRole('dialog', { name: title });
      if (type === 'delivery') await dialog.getByRole('button', { name: 'Swiggy' }).waitFor();
      else await dialog.getByLabel('Phone').waitFor();
      if (who) {
        await dialog.getByLabel('Phone').fill(who.phone);
        await dialog.getByLabel('Customer name').fill(who.name);
        if (type === 'delivery') await dialog.getByLabel('Delivery address').fill(`${who.name.length} Lake Road, Indiranagar`);
      }
      return dialog;
    }

    /** Meera's order with no box, made by a press whose answer and repeat were lost; the dialog closed again. */
    async function meeraLost(page: Page, look: 'classic' | 'modern', type: 'takeaway' | 'delivery') {
      const dialog = await typedFor(page, look, type, MEERA);
      await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await dialog.getByRole('alert').filter({ hasText: CREATION_UNKNOWN }).waitFor();
      assert.equal(await faultsLeft(), 0, 'the press and its own repeat got no answer');
      const [meera, ...more] = await ofPhone(MEERA.phone);
      assert.deepEqual([more.length, meera.orderType, meera.tableId, meera.customerName], [0, type, null, MEERA.name], 'the lost press made Meera’s order, on no box');
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      return meera;
    }

    /** The next creation held at the main PC; Vikram adds Dal Makhani to Meera's order meanwhile. */
    async function heldWhileVikramAdds(meeraId: string) {
      await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/orders', delayMs: 3000, times: 1 });
      return async () => {
        await faultsFired();
        await vikramAdds(meeraId, 'it-dal-makhani');
      };
    }

    const cases: { name: string; look: 'classic' | 'modern'; type: 'takeaway' | 'delivery'; then: 'dialog' | 'quick' }[] = [
      { name: 'Classic takeaway, then “New takeaway order” for Rahul Verma', look: 'classic', type: 'takeaway', then: 'dialog' },
      { name: 'Modern delivery, then “New Delivery order” for Rahul Verma', look: 'modern', type: 'delivery', then: 'dialog' },
      { name: 'Modern takeaway, then Quick Bill for a walk-in', look: 'modern', type: 'takeaway', then: 'quick' },
    ];
    for (const c of cases) {
      it(`${c.name}, the check of Meera’s press held while Vikram adds a dish to her order: her order is said as made and keeps her name and dishes; the press makes its own`, async (t) => {
        if (station.skip(t)) return;
        const page = await cashierControl(c.look);
        const meera = await meeraLost(page, c.look, c.type);
        const before = new Set((await held()).map((o) => o.id));

        const meanwhile = await heldWhileVikramAdds(meera.id);
        if (c.then === 'dialog') {
          const dialog = await typedFor(page, c.look, c.type, RAHUL);
          await dialog.getByRole('button', { name: 'Start order' }).click();
          await meanwhile();
          await dialog.waitFor({ state: 'detached' });
        } else {
          await nav(page, 'Home').click();
          await panel(page).getByRole('tablist', { name: 'Order type' }).getByRole('tab', { name: 'Quick Bill' }).click();
          await meanwhile();
          // Its order made (or, should it open Meera's, none: counted below).
          await eventually(held, (all) => all.some((o) => !before.has(o.id)), 20_000).catch(() => undefined);
        }
        // The press has ended once an order is open: what the main PC holds is counted first.
        await page.locator('.order-card__number').waitFor();
        const after = await held();
        const [own, ...moreMade] = after.filter((o) => !before.has(o.id));
        assert.deepEqual([after.length, moreMade.length], [before.size + 1, 0], 'one order made by the press');
        assert.deepEqual(
          [own.orderType, own.customerName, digits(own.customerPhone), own.lines.length],
          c.then === 'quick' ? ['takeaway', null, '', 0] : [c.type, RAHUL.name, RAHUL.phone, 0],
          'the press’s own order, holding what was typed for it',
        );
        const note = c.look === 'classic' ? page.locator('.classic__earlier span') : page.locator('.modern__toast');
        await note.filter({ hasText: madeNote(meera.orderNumber) }).waitFor();
        const opened = page.locator('.order-card__number').filter({ hasNotText: `#${meera.orderNumber}` });
        await opened.waitFor();
        await shootAtBothSizes(page, `now-creation-other-customer-${c.look}-${c.then}`);
        await resizeTo(page, 1024, 768);
        await screenshot(page, `now-creation-other-customer-${c.look}-${c.then}-1024x768`);
        await resizeTo(page, 1366, 768);

        assert.match((await opened.textContent()) ?? '', new RegExp(`#${own.orderNumber}\\b`), 'the press’s own order is open');
        const herNow = after.find((o) => o.id === meera.id)!;
        assert.deepEqual(
          [herNow.customerName, digits(herNow.customerPhone), herNow.lines.map((l) => l.itemName)],
          [MEERA.name, MEERA.phone, ['Dal Makhani']],
          'Meera’s order keeps her name, her phone and Vikram’s dish',
        );
        assert.equal(creationsKept(), 0, 'nothing left to settle');
      });
    }

    it('Classic: Meera’s order opened from the Takeaway list while Vikram adds a dish settles her press; Egg Bhurji goes on it; then Rahul’s takeaway is his own, with nothing left to say', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      const meera = await meeraLost(page, 'classic', 'takeaway');
      assert.equal(creationsKept(), 1, 'her press kept to settle');
      // Opening her order sends her press again: held while Vikram adds a dish.
      const meanwhile = await heldWhileVikramAdds(meera.id);
      await page.getByRole('group', { name: /Takeaway/ }).getByRole('button', { name: new RegExp(`^Takeaway #${meera.orderNumber}\\b`) }).click();
      await meanwhile();
      await eventually(creationsKept, (n) => n === 0);
      await page.locator('.item-tile', { hasText: 'Egg Bhurji' }).click();
      await eventually(async () => (await orderOf(meera.id)).items.length, (n) => n === 2);
      await page.getByRole('button', { name: 'Tables' }).click();

      const dialog = await typedFor(page, 'classic', 'takeaway', RAHUL);
      assert.equal(await dialog.getByRole('alert').count(), 0, 'nothing unsettled is said');
      await dialog.getByRole('button', { name: 'Start order' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('.order-card__title', { hasText: /^Takeaway/ }).waitFor();
      const [rahul, ...moreRahul] = await ofPhone(RAHUL.phone);
      assert.deepEqual([moreRahul.length, rahul.customerName, rahul.lines.length], [0, RAHUL.name, 0], 'Rahul’s own order');
      const herNow = (await held()).find((o) => o.id === meera.id)!;
      assert.deepEqual([herNow.customerName, herNow.lines.map((l) => l.itemName).sort()], [MEERA.name, ['Dal Makhani', 'Egg Bhurji']]);
      assert.equal(await page.locator('.classic__earlier').count(), 0, 'no earlier press left to tell of');
      assert.equal((await ofPhone(MEERA.phone)).length, 1, 'one order for Meera');
    });
  });

  describe('a new order saved to the customer book, whose answer was lost', () => {
    const MEERA = '9876500011';
    const digits = (text: string | null) => (text ?? '').replace(/\D/gu, '');
    const meeras = async () => (await openOrders()).filter((o) => o.customerPhone === MEERA);
    const book = async () =>
      ((await cashier.get(`/api/v1/customers?${new URLSearchParams({ search: MEERA })}`)).body as { id: string; name: string; phone: string | null }[]).filter(
        (c) => digits(c.phone) === MEERA,
      );

    /** The new-order dialog of the look, opened and typed for Meera. */
    async function meeraTyped(page: Page, look: 'classic' | 'modern', type: 'takeaway' | 'delivery') {
      const title = type === 'takeaway' ? 'New takeaway order' : 'New delivery order';
      if (look === 'classic') {
        await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: type === 'takeaway' ? /^Takeaway/ : /^Delivery/ }).click();
        await page.getByRole('button', { name: title }).click();
      } else {
        await nav(page, 'Orders').click();
        await page.getByRole('button', { name: type === 'takeaway' ? 'New PickUp order' : 'New Delivery order' }).click();
      }
      const dialog = page.getByRole('dialog', { name: title });
      if (type === 'delivery') await dialog.getByRole('button', { name: 'Swiggy' }).waitFor();
      await dialog.getByLabel('Phone').fill(MEERA);
      await dialog.getByLabel('Customer name').fill('Meera Iyer');
      if (type === 'delivery') await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');
      return dialog;
    }

    // `customers`: what befalls the customer save; `orders`: whether the creation and its own repeat get no answer.
    const cases: { name: string; look: 'classic' | 'modern'; type: 'takeaway' | 'delivery'; customers: 'loseAnswer' | 'drop' | null; orders: boolean; reopen: boolean }[] = [
      { name: 'Classic takeaway: the creation gets no answer twice; Start order pressed again', look: 'classic', type: 'takeaway', customers: null, orders: true, reopen: false },
      { name: 'Modern delivery: the creation gets no answer twice; Cancel, New order again with the same inputs, Meera listed as the saved customer', look: 'modern', type: 'delivery', customers: null, orders: true, reopen: true },
      { name: 'Modern takeaway: the customer save gets no answer, Meera picked from the list; the creation gets none; Start order pressed again', look: 'modern', type: 'takeaway', customers: 'loseAnswer', orders: true, reopen: false },
      { name: 'Classic delivery: the customer save gets no answer, Meera picked from the list; the creation gets none; Cancel, New order again with the same inputs, Meera listed as the saved customer', look: 'classic', type: 'delivery', customers: 'loseAnswer', orders: true, reopen: true },
      { name: 'Classic takeaway: the customer save is cut before it is made; Start order pressed again', look: 'classic', type: 'takeaway', customers: 'drop', orders: false, reopen: false },
    ];

    for (const c of cases) {
      it(`${c.name}: one customer in the book and one order, holding that customer`, async (t) => {
        if (station.skip(t)) return;
        const page = await cashierControl(c.look);
        const open = async () => {
          const dialog = await meeraTyped(page, c.look, c.type);
          await dialog.getByLabel('Save to the customer book').check();
          return dialog;
        };
        let dialog = await open();
        if (c.customers) await fault(c.customers, 'POST', '/api/v1/customers', 1);
        if (c.orders) await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
        const startOrder = () => dialog.getByRole('button', { name: 'Start order' });
        await startOrder().click();
        if (c.customers === 'loseAnswer') {
          // Saved since the press, by it or at another station: listed to pick, never taken as this press's.
          await dialog.getByRole('alert').filter({ hasText: 'Since you pressed: Meera Iyer · 9876500011 was saved to the customer book, by this press or at another station.' }).waitFor();
          await dialog.getByRole('list', { name: 'Saved customers' }).getByRole('button', { name: /^Meera Iyer/ }).click();
          await pressLater(startOrder());
        }
        // What the press ended with, once no check is running.
        const said = await dialog.getByRole('alert').filter({ hasNotText: /Checking/ }).textContent();
        const left = await faultsLeft();
        const madeFirst = [(await book()).length, (await meeras()).length];

        if (c.reopen) {
          await dialog.getByRole('button', { name: 'Cancel' }).click();
          await dialog.waitFor({ state: 'detached' });
          // The customer the unsettled press saved is this press's: listed as the saved customer, not offered to be saved again.
          dialog = await meeraTyped(page, c.look, c.type);
          await dialog.getByRole('status').filter({ hasText: /Saved customer: Meera Iyer/ }).waitFor();
          await startOrder().click();
        } else await pressLater(startOrder());
        await dialog.waitFor({ state: 'detached' });

        const [kept, ...moreKept] = await book();
        const [one, ...more] = await meeras();
        assert.equal(moreKept.length, 0, 'one customer in the book');
        assert.equal(more.length, 0, 'one order');
        assert.deepEqual([one.orderType, one.customerId, one.customerName], [c.type, kept.id, 'Meera Iyer']);
        assert.deepEqual([left, madeFirst], [0, [c.customers === 'drop' ? 0 : 1, c.orders ? 1 : 0]], 'what the first press made; every fault fired');
        if (c.orders) assert.equal(said, CREATION_UNKNOWN);
        else assert.match(said ?? '', /^Cannot reach the main PC/);
      });
    }

    // The station's record keeps the creation: what the page knew is gone, and the presser's next creation settles it.
    const across = [
      { name: 'Classic takeaway, the page reloaded', look: 'classic', type: 'takeaway', leave: (page: Page) => page.reload().then(() => signIn(page, 'u-cashier')) },
      { name: 'Modern delivery, the program killed (kill -9) and started again', look: 'modern', type: 'delivery', leave: (page: Page) => station.restart({ kill: true }).then(() => signIn(page, 'u-cashier')) },
    ] as const;
    for (const c of across) {
      it(`${c.name} after no answer twice; Vikram gives the order a dish; the same inputs typed again: the saved customer is listed, not offered to be saved again, and the press opens that one order`, async (t) => {
        if (station.skip(t)) return;
        const page = await cashierControl(c.look);
        let dialog = await meeraTyped(page, c.look, c.type);
        await dialog.getByLabel('Save to the customer book').check();
        await fault('loseAnswer', 'POST', '/api/v1/orders', 2);
        await dialog.getByRole('button', { name: 'Start order' }).click();
        await dialog.getByRole('alert').filter({ hasText: CREATION_UNKNOWN }).waitFor();
        const left = await faultsLeft();
        const [lost, ...moreMade] = await meeras();
        assert.deepEqual([moreMade.length, (await book()).length, left], [0, 1, 0], 'the lost press saved Meera and made her order');

        await c.leave(page);
        const withDish = await vikram.post(`/api/v1/orders/${lost.id}/items`, {
          requestId: randomUUID(),
          expectedVersion: (await orderOf(lost.id)).version,
          items: [{ menuItemId: 'it-dal-makhani', quantity: 2 }],
        });
        assert.equal(withDish.status, 200, JSON.stringify(withDish.body));
        dialog = await meeraTyped(page, c.look, c.type);
        // The dialog says at once what is not settled.
        await dialog.getByRole('alert').filter({ hasText: CREATION_UNKNOWN }).waitFor();
        await dialog.getByRole('status').filter({ hasText: /Saved customer: Meera Iyer/ }).waitFor();
        const offered = await dialog.getByLabel('Save to the customer book').count();
        await shootAtBothSizes(page, `now-kept-creation-${c.look}`);
        await dialog.getByRole('button', { name: 'Start order' }).click();
        await dialog.waitFor({ state: 'detached' });

        const [kept, ...moreKept] = await book();
        const [one, ...more] = await meeras();
        assert.equal(moreKept.length, 0, 'one customer in the book');
        assert.equal(more.length, 0, 'one order');
        assert.deepEqual([one.id, one.orderType, one.customerId], [lost.id, c.type, kept.id], 'the order the lost press made, holding the customer it saved');
        assert.deepEqual(
          (await orderOf(one.id)).items.map((l: { itemName: string; quantity: number }) => [l.itemName, l.quantity]),
          [['Dal Makhani', 2]],
          'with Vikram’s dish',
        );
        assert.equal(offered, 0, 'saving Meera again was not offered');
      });
    }
  });

  describe('the delivery charge', () => {
    const chargeOf = async (): Promise<{ feeMinor: number; changes: { fromMinor: number; toMinor: number }[] }> =>
      (await cashier.get('/api/v1/delivery-fee/orders/ord-12')).body.details;
    const vikramSets = async (minor: number) => {
      const order = await orderOf('ord-12');
      const set = await vikram.post('/api/v1/delivery-fee/override/ord-12', { expectedVersion: order.version, requestId: randomUUID(), newFeeMinor: minor, reason: 'Rain surcharge' });
      assert.equal(set.status, 200, JSON.stringify(set.body));
    };
    async function chargeDialog() {
      const page = await cashierControl('classic');
      await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Delivery/ }).click();
      await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1012\b/ }).click();
      const bar = page.locator('.delivery-bar');
      await bar.getByText('₹30.00').first().waitFor();
      await bar.getByRole('button', { name: 'Change charge' }).click();
      const dialog = page.getByRole('dialog', { name: 'Change the delivery charge of order #1012' });
      await dialog.getByLabel('New delivery charge').fill('55');
      await dialog.getByLabel('Reason').fill('road works on the way');
      await dialog.locator('#charge-approver').fill('vikram');
      await dialog.locator('#charge-pin').fill('24680');
      return { page, dialog, press: dialog.getByRole('button', { name: 'Change charge' }) };
    }

    it('₹55 gets no answer twice; Vikram sets ₹70; pressed unchanged, the dialog stays open saying ₹70 is held; pressed again, ₹55', async (t) => {
      if (station.skip(t)) return;
      const { page, dialog, press } = await chargeDialog();
      await fault('loseAnswer', 'POST', '/api/v1/delivery-fee/override/:id', 2);
      await press.click();
      await dialog.getByRole('alert').filter({ hasText: STILL_UNKNOWN }).waitFor();
      await faultsFired();
      await vikramSets(7000);
      await dialog.getByText('The charge is ₹70.00 now.').waitFor();

      await pressLater(press);
      const notHeld = dialog.getByRole('alert').filter({
        hasText: 'The main PC holds ₹70.00 for this order now, not the ₹55.00 typed: the charge was changed again at another till. Press Change charge to set ₹55.00.',
      });
      // Closed as done, or open saying what is held: whichever comes.
      await eventually(async () => (await dialog.count()) === 0 || (await notHeld.count()) === 1, (settled) => settled, 15_000);
      assert.equal((await chargeOf()).feeMinor, 7000, 'the main PC holds ₹70');
      assert.equal(await notHeld.count(), 1, 'the dialog stays open and says ₹70 is held, not done');
      await shootAtBothSizes(page, 'now-charge-not-held');

      await pressLater(press);
      await dialog.waitFor({ state: 'detached' });
      const held = await chargeOf();
      assert.equal(held.feeMinor, 5500);
      assert.deepEqual(
        held.changes.map((c) => [c.fromMinor, c.toMinor]),
        [
          [3000, 5500],
          [5500, 7000],
          [7000, 5500],
        ],
      );
    });

    it('₹55 dropped twice; Vikram sets ₹70; pressed again: ₹55 held, shown as done', async (t) => {
      if (station.skip(t)) return;
      const { dialog, press } = await chargeDialog();
      await fault('drop', 'POST', '/api/v1/delivery-fee/override/:id', 2);
      await press.click();
      await dialog.getByRole('alert').filter({ hasText: STILL_UNKNOWN }).waitFor();
      await faultsFired();
      await vikramSets(7000);
      await dialog.getByText('The charge is ₹70.00 now.').waitFor();
      await pressLater(press);
      await dialog.waitFor({ state: 'detached' });
      const held = await chargeOf();
      assert.deepEqual(
        [held.feeMinor, held.changes.map((c) => [c.fromMinor, c.toMinor])],
        [
          5500,
          [
            [3000, 7000],
            [7000, 5500],
          ],
        ],
      );
    });
  });

  describe('the order type switch', () => {
    it('#1012 to Takeaway gets no answer twice; Vikram switches it back to delivery; pressed unchanged, the dialog stays open saying it is a Delivery; pressed again, a takeaway', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: /^Delivery/ }).click();
      await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1012\b/ }).click();
      await page.getByRole('button', { name: 'Switch Order Type' }).click();
      const dialog = page.getByRole('dialog', { name: 'Switch order #1012 to Takeaway' });
      const press = dialog.getByRole('button', { name: 'Switch to Takeaway' });
      await dialog.getByRole('region', { name: 'What changes' }).waitFor();
      await fault('loseAnswer', 'POST', '/api/v1/orders/:id/switch-type', 2);
      await press.click();
      await dialog.getByRole('alert').filter({ hasText: STILL_UNKNOWN }).waitFor();
      await faultsFired();
      assert.equal((await orderOf('ord-12')).orderType, 'takeaway', 'the lost press switched it');

      const back = await vikram.post('/api/v1/orders/ord-12/switch-type', {
        toType: 'delivery',
        expectedVersion: (await orderOf('ord-12')).version,
        requestId: randomUUID(),
        deliveryAddress: '4th Cross, 6th Block, Koramangala',
        customerPhone: '98860 44556',
        customerName: 'Sneha Iyer',
        deliveryFeeMinor: 3000,
        reason: 'The customer wants it delivered after all',
      });
      assert.equal(back.status, 204, JSON.stringify(back.body));
      // The order read again under the dialog: a delivery again, so its preview stands again.
      await dialog.getByRole('region', { name: 'What changes' }).waitFor();

      await pressLater(press);
      const notHeld = dialog.getByRole('alert').filter({
        hasText: 'Order #1012 is a Delivery at the main PC now, not the Takeaway this switch asked for: it was switched again at another till. Press Switch to Takeaway to switch it.',
      });
      // Closed as done, or open saying what is held: whichever comes.
      await eventually(async () => (await dialog.count()) === 0 || (await notHeld.count()) === 1, (settled) => settled, 15_000);
      assert.equal((await orderOf('ord-12')).orderType, 'delivery', 'the main PC holds a delivery');
      assert.equal(await notHeld.count(), 1, 'the dialog stays open and says a delivery is held, not done');
      await shootAtBothSizes(page, 'now-switch-not-held');

      await pressLater(press);
      await dialog.waitFor({ state: 'detached' });
      assert.equal((await orderOf('ord-12')).orderType, 'takeaway');
    });
  });

  describe('smaller', () => {
    it('a line send and a saved note whose answers were lost end as done, with one kitchen ticket and one change', async (t) => {
      if (station.skip(t)) return;
      const tickets = await ticketsOf(1005);
      const page = await station.newPage();
      pages.push(page);
      await openHarness(page, { screen: 'order', order: 'ord-5', signin: 'priya:priya-pass', look: 'classic', theme: 'classic' });
      const state = (name: string) => panel(page).locator('.dish-row', { hasText: name }).locator('.dish-row__state');
      await state('Chicken 65').waitFor();

      await fault('loseAnswer', 'POST', '/api/v1/orders/:id/items/:itemId/send', 1);
      await panel(page).getByRole('button', { name: 'Change Chicken 65', exact: true }).click();
      const change = page.getByRole('dialog', { name: 'Change Chicken 65' });
      await change.getByRole('button', { name: 'Send Now' }).click();
      await eventually(() => state('Chicken 65').textContent(), (s) => s === 'Sent 1');
      await faultsFired();
      // Settled by its repeat: nothing says it failed.
      await eventually(() => page.getByRole('alert').count(), (n) => n === 0, 15_000);
      assert.equal(await ticketsOf(1005), tickets + 1, 'one kitchen ticket');

      // A note on the sent dish, its answer lost.
      await change.getByLabel('Note (optional)').fill('Less oil');
      const submit = change.locator('.change-foot__ok');
      await eventually(() => submit.isDisabled(), (d) => !d);
      await fault('loseAnswer', 'POST', '/api/v1/orders/:id/items/:itemId/change', 1);
      await submit.click();
      await eventually(async () => (await orderOf('ord-5')).items.find((l: { itemName: string }) => l.itemName === 'Chicken 65')?.notes, (n) => n === 'Less oil');
      await faultsFired();
      await eventually(() => page.getByRole('alert').count(), (n) => n === 0, 15_000);
      assert.equal((await orderOf('ord-5')).items.filter((l: { itemName: string; status: string }) => l.itemName === 'Chicken 65' && l.status !== 'cancelled').length, 1, 'one change');
    });

    it('a checkout whose bill another till took back says so at once, with no Pay', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('classic');
      await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
      await panel(page).getByRole('button', { name: /^Take payment/ }).click();
      await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
      const bill = (await orderOf('ord-7')).bill;
      assert.equal((await vikram.post(`/api/v1/bills/${bill.id}/add-items`, {})).status, 204);
      await checkout(page).getByRole('heading', { name: 'Bill void' }).waitFor({ timeout: 15_000 });
      await checkout(page).getByText('Reason: Taken back to add items').waitFor();
      assert.equal(await checkout(page).getByRole('button', { name: /^Pay ₹/ }).count(), 0, 'no Pay on a bill taken back');
      await shootAtBothSizes(page, 'now-checkout-taken-back');
    });
  });
});
