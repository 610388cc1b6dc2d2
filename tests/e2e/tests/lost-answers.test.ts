import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, resizeTo, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { openBillByNumber } from '../lib/cashierScreens.ts';
import { control } from '../lib/relays.ts';
import { mainPcFaults } from '../lib/faults.ts';
import { openCashierControl, openHarness, pairedStation, type StaffId } from '../lib/station.ts';

// Writes whose answer the development main PC loses after it did them
// (`loseAnswer`), through the real relay: the relay answers the page 502
// MAIN_PC_UNREACHABLE, and every screen must end as the main PC's records
// say, one press making one record; and screens that must follow another
// station's change. Counted from what the main PC recorded.

declare global {
  interface Window {
    __back: string[];
  }
}

describe('after a lost answer', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  const pages = pagesClosedAfterEach('lost');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
  });

  /** The next write to the route happens at the main PC, and its answer never comes back. */
  const lose = (method: string, path: string) => control(station.mainPc, 'POST', '/dev/faults', { method, path, loseAnswer: true, times: 1 });
  /** The lost answer really was lost: the fault was used up. */
  const lost = async () => assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'the fault fired');

  async function harness(query: Record<string, string>, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    page.setDefaultTimeout(60_000);
    await openHarness(page, { signin: `${user}:${user}-pass`, ...query });
    return page;
  }

  async function cashierControl(userId: StaffId, look: 'classic' | 'modern' = 'classic'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    page.setDefaultTimeout(60_000);
    await openCashierControl(page, userId, look);
    return page;
  }

  const orderOf = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const billOf = async (orderId: string) => (await cashier.get(`/api/v1/bills/${(await orderOf(orderId)).bill.id}`)).body;
  /** The order screen of the harness on one order; `live: false` plays a station whose event socket is down. */
  async function orderScreen(orderId: string, live = true): Promise<Page> {
    const query: Record<string, string> = { screen: 'order', order: orderId, look: 'classic', theme: 'classic' };
    if (!live) query.live = '0';
    const page = await harness(query);
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
  const panelError = (page: Page) => panel(page).locator('.panel-error');
  const checkout = (page: Page) => page.locator('.dialog.checkout');

  // A refund, a tip, a cash move and a waiting-list add carry nothing the main PC could tell
  // apart from another station's same write: after a lost answer they say so and wait.
  const maybeRecorded = (scope: Page | Locator) => scope.getByRole('alert').filter({ hasText: 'the main PC may have recorded this' });

  it('a refund and a cash tip are recorded once; each, told by the cashier’s own shift, is said with its figures', async (t) => {
    if (station.skip(t)) return;
    const page = await harness({ screen: 'bills', look: 'classic' });
    const refund = await refundDialog(page);
    const view = page.locator('.dialog.bill-view');

    // Only Priya's own sign-in adds to her shift's refunds, but she may be signed in elsewhere too: never taken as done.
    await lose('POST', '/api/v1/bills/:id/refund');
    await refund.getByRole('button', { name: 'Refund' }).click();
    await maybeRecorded(refund).waitFor();
    await lost();
    assert.match(await maybeRecorded(refund).innerText(), /Refunds by Cash on your shift: ₹0\.00 when you pressed, ₹120\.00 now\. Only your own sign-in adds to it/);
    await refund.getByRole('button', { name: 'Back' }).click();
    await view.locator('.bill-pill', { hasText: 'Part refunded' }).waitFor();
    let bill = await billOf('ord-1');
    assert.deepEqual(
      bill.payments.filter((p: { kind: string }) => p.kind === 'refund').map((p: { amountMinor: number }) => p.amountMinor),
      [12000],
      'one press of Refund, one refund',
    );

    await lose('POST', '/api/v1/bills/:id/tips');
    await view.getByRole('button', { name: 'Tip' }).click();
    const tip = page.getByRole('dialog', { name: /^Tip for / });
    await tip.getByLabel(/^Tip/).fill('50');
    await tip.getByRole('button', { name: 'Save tip' }).click();
    await maybeRecorded(tip).waitFor();
    await lost();
    assert.match(await maybeRecorded(tip).innerText(), /Cash tips on your shift: ₹0\.00 when you pressed, ₹50\.00 now\. Only your own sign-in adds to it/);
    bill = await billOf('ord-1');
    assert.equal(bill.tipsMinor, 5000, 'one press of Save tip, one tip');
  });

  it('a shift opened, cash taken out and put in, the shift closed: each once; the opening and the close shown as done, each move said with the shift’s figures', async (t) => {
    if (station.skip(t)) return;
    const owner = await staffApi('anita');
    const page = await cashierControl('u-owner');
    const bar = page.getByRole('group', { name: 'Shift' });

    await lose('POST', '/api/v1/shifts');
    await bar.getByRole('button', { name: 'Open shift' }).click();
    const opening = page.getByRole('dialog', { name: 'Open shift' });
    await opening.getByLabel(/Opening cash/).fill('2000');
    await opening.getByRole('button', { name: 'Open shift' }).click();
    await opening.waitFor({ state: 'detached' });
    await bar.getByRole('button', { name: 'Cash out' }).waitFor();
    await lost();
    const shift = (await owner.get('/api/v1/shifts/current')).body.shift;
    assert.equal(shift.openingCashMinor, 200000);

    for (const [name, amount, reason] of [
      ['Cash out', '120', 'vegetables'],
      ['Cash in', '500', 'change from bank'],
    ]) {
      await lose('POST', '/api/v1/shifts/:id/cash');
      await bar.getByRole('button', { name }).click();
      const move = page.getByRole('dialog', { name });
      await move.getByLabel(/^Amount/).fill(amount);
      await move.getByLabel(/^Reason/).fill(reason);
      await move.getByRole('button', { name: 'Record' }).click();
      // The total rose by exactly this move, which only the owner's own sign-in could add: told, never taken as done.
      await maybeRecorded(move).waitFor();
      await lost();
      assert.match(await maybeRecorded(move).innerText(), new RegExp(`${name} on this shift: ₹0\\.00 when you pressed, ₹${amount}\\.00 now\\. Only your own sign-in adds to it`));
      await move.getByRole('button', { name: 'Back' }).click();
    }
    const report = (await owner.get(`/api/v1/shifts/${shift.id}`)).body;
    assert.deepEqual([report.cashOutMinor, report.cashInMinor], [12000, 50000], 'one record per press');

    await lose('POST', '/api/v1/shifts/:id/close');
    await bar.getByRole('button', { name: 'Close shift' }).click();
    const closing = page.getByRole('dialog', { name: 'Close shift' });
    await closing.getByLabel(/Cash counted in the drawer/).fill('2380');
    await closing.getByRole('button', { name: 'Close shift' }).click();
    const closed = page.getByRole('dialog', { name: 'Shift closed' });
    await closed.getByRole('button', { name: 'Done' }).click();
    await bar.getByRole('button', { name: 'Open shift' }).waitFor();
    await lost();
    assert.equal((await owner.get(`/api/v1/shifts/${shift.id}`)).body.shift.countedCashMinor, 238000);
  });

  it('an order sent to the kitchen, a dish added while the event socket is down and raised by "+", a platform order picked up', async (t) => {
    if (station.skip(t)) return;
    const kitchen = await staffApi('ravi');
    const ticketsOf = async (orderNumber: number) =>
      ((await kitchen.get('/api/v1/kitchen/tickets')).body as { orderNumber: number }[]).filter((k) => k.orderNumber === orderNumber).length;

    // Send goes back to the tables, as after an answer; the kitchen has one ticket.
    let page = await orderScreen('ord-5');
    const tickets = await ticketsOf(1005);
    await lose('POST', '/api/v1/orders/:id/send');
    await panel(page).getByRole('button', { name: 'Send to kitchen' }).click();
    await eventually(() => page.evaluate(() => window.__back), (b) => b.length === 1);
    await lost();
    assert.equal(await ticketsOf(1005), tickets + 1, 'one kitchen ticket');
    assert.equal(await panelError(page).count(), 0);
    await page.context().close();

    // No change notice comes: the screen reads the order back before anything else goes out.
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [] });
    page = await orderScreen(created.id, false);
    await lose('POST', '/api/v1/orders/:id/items');
    await page.getByTitle('Egg Bhurji', { exact: true }).click();
    const row = panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' });
    await row.waitFor();
    await lost();
    assert.equal(await panelError(page).count(), 0, 'no failure for what was done');
    await row.getByRole('button', { name: 'Increase Egg Bhurji' }).click();
    await row.locator('.dish-row__qty', { hasText: '2' }).waitFor();
    assert.equal(await panel(page).locator('.dish-row', { hasText: 'Egg Bhurji' }).count(), 1, 'one row for the dish');
    const lines = (await orderOf(created.id)).items.map((l: { menuItemId: string; quantity: number }) => [l.menuItemId, l.quantity]);
    assert.deepEqual(lines, [['it-egg-bhurji', 2]], 'one tap and one "+": two units');
    await shootAtBothSizes(page, 'lost-order-added');
    await page.context().close();

    // The Swiggy order, served: picked up once, charged to the platform once.
    for (const line of (await orderOf('ord-11')).items) {
      for (const status of ['ready', 'served']) await kitchen.post(`/api/v1/kitchen/lines/${line.id}/status`, { status });
    }
    page = await orderScreen('ord-11');
    await lose('POST', '/api/v1/orders/:id/charge-platform');
    await panel(page).getByRole('button', { name: 'Picked up' }).click();
    const backs = await eventually(() => page.evaluate(() => window.__back), (b) => b.length === 1);
    assert.match(backs[0], /^Picked up · .* · charged to Swiggy$/);
    await lost();
    const order = await orderOf('ord-11');
    assert.equal(order.status, 'completed');
    assert.equal((await billOf('ord-11')).payments.length, 1, 'charged once');
  });

  it('the checkout: a refused Pay keeps the keyboard in the dialog, a void ends it once, another station’s payment shows at once', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-7');
    const billPay = panel(page).getByRole('button', { name: /^(Bill & pay|Take payment)/ });
    await billPay.click();
    const pay = checkout(page).getByRole('button', { name: /^Pay ₹/ });
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', status: 409, code: 'UPI_CHANGED', message: 'The bill changed; look at it again.' });
    await pay.click();
    await checkout(page).getByText('The bill changed; look at it again.').waitFor();
    await page.keyboard.press('Escape');
    await checkout(page).waitFor({ state: 'detached' });

    const billId = (await orderOf('ord-7')).bill.id;
    await billPay.click();
    await checkout(page).getByRole('button', { name: 'Void bill' }).click();
    const voiding = page.getByRole('dialog', { name: /^Void bill / });
    await voiding.getByLabel(/^Reason/).fill('guest added dessert');
    await voiding.getByLabel(/Manager username/).fill('vikram');
    await voiding.getByLabel(/Manager PIN/).fill('24680');
    await lose('POST', '/api/v1/bills/:id/void');
    await voiding.getByRole('button', { name: 'Void bill' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    await lost();
    assert.equal((await cashier.get(`/api/v1/bills/${billId}`)).body.status, 'void');
    await eventually(() => orderOf('ord-7'), (o) => o.bill === null);

    // A new bill, paid in full from another station while this one shows it.
    await billPay.click();
    await pay.waitFor();
    const bill = await billOf('ord-7');
    const paid = await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: bill.dueMinor }] });
    assert.equal(paid.status, 200, JSON.stringify(paid.body));
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    await shootAtBothSizes(page, 'lost-checkout-paid-elsewhere');
  });

  it('tables merged and billed together: each done once, no failure left on screen; a table shared: made once, said as by this press or another station, opened when pressed', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-cashier');
    const tableCard = (name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
    await tableCard('T2').click();
    await page.getByRole('button', { name: 'Merge Table' }).click();
    const merge = page.getByRole('dialog', { name: 'Merge Tables' });
    await merge.getByRole('checkbox', { name: 'Select T9' }).check();
    await lose('POST', '/api/v1/orders/merge-tables');
    await merge.getByRole('button', { name: 'Merge tables' }).click();
    await merge.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Unmerge' }).waitFor();
    await lost();

    await lose('POST', '/api/v1/orders/:id/bill-merged-tables');
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
    await lost();
    assert.equal(await page.locator('.panel-error').count(), 0, 'no failure line for a bill that was made');
    const [two, nine] = [await orderOf('ord-4'), await orderOf('ord-6')];
    assert.ok(two.bill && two.bill.id === nine.bill?.id, 'one bill for both tables');
    await page.keyboard.press('Escape');
    await checkout(page).waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Tables' }).click();
    await tableCard('T5').click();
    await page.getByRole('button', { name: 'Share Table' }).click();
    const share = page.getByRole('dialog', { name: 'Share Table' });
    await share.getByText('New table:').waitFor();
    await lose('POST', '/api/v1/tables/:id/share');
    await share.getByRole('button', { name: 'OK' }).click();
    await share.getByRole('alert').filter({ hasText: 'Since you pressed: T5 A was made, by this press or at another station.' }).waitFor();
    await share.getByRole('button', { name: 'Open T5 A' }).click();
    await page.locator('.order-card__title', { hasText: /^Table T5 A$/ }).waitFor();
    await lost();
    const floors = (await cashier.get('/api/v1/floors?kind=all')).body as { tables: { name: string }[] }[];
    assert.deepEqual(
      floors.flatMap((f) => f.tables).filter((tb) => tb.name.startsWith('T5 ')).map((tb) => tb.name),
      ['T5 A'],
      'one shared table',
    );
  });

  it('the waiting list, seating and a booking: one entry per press, an add and a booking said as by this press or another station; an old failure goes with the next load', async (t) => {
    if (station.skip(t)) return;
    const page = await harness({ screen: 'outside', tab: 'reservations' });
    const list = page.getByRole('region', { name: 'Waiting list' });
    await list.locator('.waiting-card', { hasText: 'Deepa' }).waitFor();
    const waitingNamed = async (name: string) => ((await cashier.get('/api/v1/waiting')).body as { guestName: string; status: string }[]).filter((w) => w.guestName === name);

    await lose('POST', '/api/v1/waiting');
    await list.getByRole('button', { name: 'Add guests' }).click();
    const add = page.getByRole('dialog', { name: 'Add guests to the waiting list' });
    await add.getByLabel('How many guests').fill('3');
    await add.getByLabel('Name (optional)').fill('Lost Answer Party');
    await add.getByRole('button', { name: 'Add to the list' }).click();
    await maybeRecorded(add).filter({ hasText: /Since you pressed: #\d+ Lost Answer Party · 3 guests, by this press or at another station\./ }).waitFor();
    await add.getByRole('button', { name: 'Cancel' }).click();
    const card = list.locator('.waiting-card', { hasText: 'Lost Answer Party' });
    await card.waitFor();
    await lost();
    assert.equal((await waitingNamed('Lost Answer Party')).length, 1, 'one token');

    await lose('POST', '/api/v1/waiting/:id/status');
    await card.getByRole('button', { name: 'Seat' }).click();
    const seat = page.getByRole('dialog', { name: /^Seat token/ });
    await seat.getByRole('combobox', { name: 'Free table' }).selectOption('t-hall-8');
    await seat.getByRole('button', { name: 'Seat them' }).click();
    await seat.waitFor({ state: 'detached' });
    await lost();
    assert.deepEqual((await waitingNamed('Lost Answer Party')).map((w) => w.status), ['seated']);
    assert.equal(await list.getByRole('alert').count(), 0);

    await lose('POST', '/api/v1/reservations');
    await page.getByRole('button', { name: 'New reservation' }).click();
    const form = page.getByRole('dialog', { name: 'New reservation' });
    await form.getByRole('combobox', { name: 'Table' }).selectOption('t-hall-1');
    await form.getByLabel('Customer name').fill('Leela Nair');
    await form.getByLabel('Guests').fill('3');
    await form.getByRole('button', { name: 'Book table' }).click();
    await maybeRecorded(form).filter({ hasText: /Since you pressed: Leela Nair at T1, .*, 3 guests, by this press or at another station\./ }).waitFor();
    await form.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('cell', { name: 'Leela Nair', exact: true }).waitFor();
    await lost();
    const bookings = ((await cashier.get('/api/v1/reservations')).body as { customerName: string }[]).filter((r) => r.customerName === 'Leela Nair');
    assert.equal(bookings.length, 1, 'one booking');

    // A move another station got in first: its message stays until the list loads again.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/waiting/:id/status', status: 409, code: 'WAITING_CHANGED', message: 'Someone else changed this token.' });
    await list.locator('.waiting-card', { hasText: 'Deepa' }).getByRole('button', { name: 'Call' }).click();
    await list.getByRole('alert').filter({ hasText: 'Someone else changed this token.' }).waitFor();
    await shootAtBothSizes(page, 'lost-waiting-failure');
    await cashier.post('/api/v1/waiting', { guestName: 'Walk-in', phone: '', partySize: 2, notes: '' });
    await list.locator('.waiting-card', { hasText: 'Walk-in' }).waitFor();
    await list.getByRole('alert').waitFor({ state: 'detached' });
  });

  it('a QR order accepted once, with no failure shown', async (t) => {
    if (station.skip(t)) return;
    const qr = await control(station.mainPc, 'POST', '/dev/qr-orders', { tableId: 't-hall-3', items: [{ menuItemId: 'it-egg-bhurji', quantity: 1 }], customerName: 'Nisha' });
    const page = await harness({ screen: 'outside', tab: 'qr' });
    await page.getByRole('button', { name: `QR order ${qr.number}, table T3: check and accept` }).click();
    const dialog = page.getByRole('dialog', { name: `QR order #${qr.number} · Table T3` });
    await lose('POST', '/api/v1/qr/orders/:id/accept');
    await dialog.getByRole('button', { name: 'Accept and send to kitchen' }).click();
    await dialog.waitFor({ state: 'detached' });
    await lost();
    const accepted = ((await cashier.get('/api/v1/qr/orders?scope=recent')).body as { id: string; status: string; orderId: string }[]).find((q) => q.id === qr.id)!;
    assert.equal(accepted.status, 'accepted');
    const lines = (await orderOf(accepted.orderId)).items.filter((l: { menuItemId: string }) => l.menuItemId === 'it-egg-bhurji');
    assert.deepEqual(lines.map((l: { quantity: number }) => l.quantity), [1], 'the guest’s dish once on the table’s order');
  });

  it('a switch that failed says so beside the Modern navigation, in full view', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-owner', 'modern');
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'PUT', path: '/api/v1/shop/availability', status: 409, code: 'SHOP_BUSY', message: 'The Food Delivery App is being updated; try again in a minute.' });
    const delivery = page.getByRole('switch', { name: 'Delivery orders from the Food Delivery App' });
    await delivery.click();
    const note = page.getByRole('alert').filter({ hasText: 'The Food Delivery App is being updated; try again in a minute.' });
    await note.waitFor();
    assert.equal(await delivery.getAttribute('aria-checked'), 'true', 'the switch stays as it was');
    for (const [width, height] of [
      [1366, 768],
      [1920, 1080],
    ]) {
      await resizeTo(page, width, height);
      // The note is what shows at its own middle: nothing clips or covers it.
      const seen = await note.evaluate((el) => {
        const box = el.getBoundingClientRect();
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return { inside: box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight, shown: top !== null && el.contains(top) };
      });
      assert.deepEqual(seen, { inside: true, shown: true }, `at ${width}×${height}`);
      await screenshot(page, `lost-switch-note-${width}x${height}`);
    }
  });

  // Two stations at once: one station's write is cut on its way (`drop`, nothing is made)
  // while the other makes the same change; the first must never take the other's record
  // for its own. And writes whose look at the press failed before the answer was lost.
  const { fault, cutSlowly, taken } = mainPcFaults(station);
  /** The next write to the route is held a while at the main PC, then cut: it is never made. */
  const dropSlowly = (method: string, path: string) => cutSlowly(method, path, 2500);


  async function cashInDialog(page: Page, amount: string) {
    await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Cash in' }).click();
    const move = page.getByRole('dialog', { name: 'Cash in' });
    await move.getByLabel(/^Amount/).fill(amount);
    await move.getByLabel(/^Reason/).fill('change from bank');
    return move;
  }

  async function openShift(): Promise<{ owner: StaffApi; cashIn: () => Promise<number> }> {
    const owner = await staffApi('anita');
    const { shift } = (await owner.post('/api/v1/shifts', { openingCashMinor: 0 })).body;
    return { owner, cashIn: async () => (await owner.get(`/api/v1/shifts/${shift.id}`)).body.cashInMinor };
  }

  /** A press that read nothing at the press: nothing went out, and it can be tried again. */
  const notSent = (scope: Locator) => scope.getByRole('alert').filter({ hasText: 'Nothing was sent: this station could not read the current state from the main PC.' });
  /** The next write to the route is held a while at the main PC, made, and its answer cut. */
  const loseSlowly = (method: string, path: string) => fault({ method, path, loseAnswer: true, delayMs: 4000 });

  it('cash in at two stations at once: one record per press; the lost one says the total at the press and now', async (t) => {
    if (station.skip(t)) return;
    const { cashIn } = await openShift();
    const [here, there] = await Promise.all([cashierControl('u-owner'), cashierControl('u-owner')]);
    let mine = await cashInDialog(here, '100');
    let theirs = await cashInDialog(there, '100');

    // This press is made after the other station's, and its answer is lost.
    await loseSlowly('POST', '/api/v1/shifts/:id/cash');
    await mine.getByRole('button', { name: 'Record' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Record' }).click();
    await theirs.waitFor({ state: 'detached' });
    await maybeRecorded(mine).waitFor();
    assert.match(await maybeRecorded(mine).innerText(), /Cash in on this shift: ₹0\.00 when you pressed, ₹200\.00 now\./);
    assert.equal(await cashIn(), 20000, 'one record per press');
    await shootAtBothSizes(here, 'lost-two-cash-in');
    await mine.getByRole('button', { name: 'Back' }).click();

    // This press is cut on its way while the other station puts in ₹50: never taken for this press.
    mine = await cashInDialog(here, '100');
    theirs = await cashInDialog(there, '50');
    await dropSlowly('POST', '/api/v1/shifts/:id/cash');
    await mine.getByRole('button', { name: 'Record' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Record' }).click();
    await theirs.waitFor({ state: 'detached' });
    await maybeRecorded(mine).waitFor();
    assert.match(await maybeRecorded(mine).innerText(), /Cash in on this shift: ₹200\.00 when you pressed, ₹250\.00 now\./);
    assert.equal(await mine.getByLabel(/^Amount/).inputValue(), '100', 'what was typed stays');
    assert.equal(await cashIn(), 25000, 'only the other station’s ₹50');
    // Sending again is the cashier's choice, and makes one more record.
    await mine.getByRole('button', { name: 'Record again' }).click();
    await mine.waitFor({ state: 'detached' });
    assert.equal(await cashIn(), 35000);
  });

  it('cash in: the shift could not be read at the press: nothing is sent, and Try again records it once', async (t) => {
    if (station.skip(t)) return;
    const { cashIn } = await openShift();
    const page = await cashierControl('u-owner');
    const move = await cashInDialog(page, '100');
    await fault({ method: 'GET', path: '/api/v1/shifts/:id', status: 500, code: 'INTERNAL', message: 'The main PC failed.' });
    await move.getByRole('button', { name: 'Record' }).click();
    await notSent(move).waitFor();
    await taken();
    assert.match(await notSent(move).innerText(), /The main PC failed\./);
    assert.equal(await cashIn(), 0, 'nothing recorded');
    await shootAtBothSizes(page, 'lost-cash-in-not-read');
    await move.getByRole('button', { name: 'Try again' }).click();
    await move.waitFor({ state: 'detached' });
    assert.equal(await cashIn(), 10000, 'one press that went out, one record');
  });

  /** The bill of order #1001. */
  const billView = (page: Page) => openBillByNumber(page, 1001);

  async function refundDialog(page: Page) {
    const view = await billView(page);
    await view.getByRole('button', { name: 'Refund' }).click();
    const refund = page.getByRole('dialog', { name: /^Refund / });
    await refund.getByLabel(/^Amount/).fill('120');
    await refund.getByLabel(/^Reason/).fill('Cold soup');
    await refund.getByLabel(/Manager username/).fill('vikram');
    await refund.getByLabel(/Manager PIN/).fill('24680');
    return refund;
  }

  /** The refund dialog of #1001 for a user who may refund: ₹20 back in cash for cold food. */
  async function ownRefund(page: Page) {
    const view = await billView(page);
    await view.getByRole('button', { name: 'Refund' }).click();
    const refund = page.getByRole('dialog', { name: /^Refund / });
    await refund.getByLabel(/^Amount/).fill('20');
    await refund.getByLabel(/^Refund by/).selectOption({ label: 'Cash' });
    await refund.getByLabel(/^Reason/).fill('cold food');
    return refund;
  }
  const refundsOf = async () => ((await billOf('ord-1')).payments as { kind: string; amountMinor: number }[]).filter((p) => p.kind === 'refund').map((p) => p.amountMinor);

  it('refunds at two stations at once: the lost one lists what is new since the press; one record per press', async (t) => {
    if (station.skip(t)) return;
    const [here, there] = await Promise.all([harness({ screen: 'bills', look: 'classic' }, 'anita'), harness({ screen: 'bills', look: 'classic' }, 'vikram')]);
    const mine = await ownRefund(here);
    const theirs = await ownRefund(there);

    await loseSlowly('POST', '/api/v1/bills/:id/refund');
    await mine.getByRole('button', { name: 'Refund' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Refund' }).click();
    await theirs.waitFor({ state: 'detached' });

    await maybeRecorded(mine).waitFor();
    assert.match(
      await maybeRecorded(mine).innerText(),
      /Since you pressed: ₹20\.00 Cash refund, ₹20\.00 Cash refund\. Refunded on this bill: ₹0\.00 when you pressed, ₹40\.00 now\./,
    );
    assert.deepEqual(await refundsOf(), [2000, 2000], 'one refund per press');
    await mine.getByRole('button', { name: 'Refund again' }).waitFor();
    await shootAtBothSizes(here, 'lost-two-refund');
  });

  it('tips at two stations at once, and a tip whose bill could not be read at the press', async (t) => {
    if (station.skip(t)) return;
    const tipsNow = async () => (await billOf('ord-1')).tipsMinor as number;
    const tipDialog = async (page: Page) => {
      const view = await billView(page);
      await view.getByRole('button', { name: 'Tip' }).click();
      const tip = page.getByRole('dialog', { name: /^Tip for / });
      await tip.getByLabel(/^Tip/).fill('50');
      return { view, tip };
    };
    const [here, there] = await Promise.all([harness({ screen: 'bills', look: 'classic' }, 'anita'), harness({ screen: 'bills', look: 'classic' }, 'vikram')]);
    const mine = await tipDialog(here);
    const theirs = await tipDialog(there);

    await loseSlowly('POST', '/api/v1/bills/:id/tips');
    await mine.tip.getByRole('button', { name: 'Save tip' }).click();
    await taken();
    await theirs.tip.getByRole('button', { name: 'Save tip' }).click();
    await theirs.view.getByText('Tip saved.').waitFor();
    await maybeRecorded(mine.tip).waitFor();
    assert.match(await maybeRecorded(mine.tip).innerText(), /Tips on this bill: ₹0\.00 when you pressed, ₹100\.00 now\./);
    assert.equal(await tipsNow(), 10000, 'one tip per press');
    await shootAtBothSizes(here, 'lost-two-tips');
    await mine.tip.getByRole('button', { name: 'Cancel' }).click();

    // The bill cannot be read at the press: nothing goes out until it can.
    await mine.view.getByRole('button', { name: 'Tip' }).click();
    await mine.tip.getByLabel(/^Tip/).fill('30');
    await fault({ method: 'GET', path: '/api/v1/bills/:id', status: 500, code: 'INTERNAL', message: 'The main PC failed.' });
    await mine.tip.getByRole('button', { name: 'Save tip' }).click();
    await notSent(mine.tip).waitFor();
    await taken();
    assert.equal(await tipsNow(), 10000, 'nothing sent');
    await shootAtBothSizes(here, 'lost-tip-not-read');
    await mine.tip.getByRole('button', { name: 'Try again' }).click();
    await mine.view.getByText('Tip saved.').waitFor();
    assert.equal(await tipsNow(), 13000, 'one more tip');
  });

  it('"+" on a dish: another station’s "+" is not taken for this press', async (t) => {
    if (station.skip(t)) return;
        const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [{ menuItemId: 'it-egg-bhurji', quantity: 1 }] });
    const screen = async () => {
      const page = await harness({ screen: 'order', order: created.id, look: 'classic', theme: 'classic' });
      const row = page.getByRole('region', { name: 'Order and KOT' }).locator('.dish-row', { hasText: 'Egg Bhurji' });
      await row.waitFor();
      return { page, row };
    };
    const [here, there] = await Promise.all([screen(), screen()]);

    await dropSlowly('POST', '/api/v1/orders/:id/items');
    await here.row.getByRole('button', { name: 'Increase Egg Bhurji' }).click();
    await taken();
    await there.row.getByRole('button', { name: 'Increase Egg Bhurji' }).click();
    await there.row.locator('.dish-row__qty', { hasText: '2' }).waitFor();

    const error = here.page.getByRole('region', { name: 'Order and KOT' }).locator('.panel-error');
    await error.filter({ hasText: 'changed on another screen' }).waitFor();
    await here.row.locator('.dish-row__qty', { hasText: '2' }).waitFor();
    const units = (await cashier.get(`/api/v1/orders/${created.id}`)).body.items.reduce((n: number, l: { quantity: number }) => n + l.quantity, 0);
    assert.equal(units, 2, 'one unit added: the other station’s');
  });

  it('waiting list: the same party added at two stations is listed twice after a lost answer; seating checks the table', async (t) => {
    if (station.skip(t)) return;
        const named = async (name: string) => ((await cashier.get('/api/v1/waiting')).body as { guestName: string; status: string; tableName: string | null }[]).filter((w) => w.guestName === name);
    type Screen = { page: Page; list: Locator };
    const screen = async (): Promise<Screen> => {
      const page = await harness({ screen: 'outside', tab: 'reservations' });
      const list = page.getByRole('region', { name: 'Waiting list' });
      await list.locator('.waiting-card', { hasText: 'Deepa' }).waitFor();
      return { page, list };
    };
    const [here, there] = await Promise.all([screen(), screen()]);
    const addDialog = async ({ page, list }: Screen) => {
      await list.getByRole('button', { name: 'Add guests' }).click();
      const add = page.getByRole('dialog', { name: 'Add guests to the waiting list' });
      await add.getByLabel('How many guests').fill('3');
      await add.getByLabel('Name (optional)').fill('Two Screens');
      return add;
    };
    const mine = await addDialog(here);
    const theirs = await addDialog(there);
    await loseSlowly('POST', '/api/v1/waiting');
    await mine.getByRole('button', { name: 'Add to the list' }).click();
    await taken();
    await theirs.getByRole('button', { name: 'Add to the list' }).click();
    await theirs.waitFor({ state: 'detached' });
    await maybeRecorded(mine).waitFor();
    assert.match(await maybeRecorded(mine).innerText(), /Since you pressed: #\d+ Two Screens · 3 guests, #\d+ Two Screens · 3 guests, by this press or at another station\./);
    assert.equal((await named('Two Screens')).length, 2, 'one token per press');
    await shootAtBothSizes(here.page, 'lost-two-waiting');
    await mine.getByRole('button', { name: 'Cancel' }).click();

    // Seating: this station asks for T8 and is cut; the other seats them at T6.
    const seatDialog = async ({ page, list }: Screen, table: string) => {
      // The same token at both stations: the first of the two.
      await list.locator('.waiting-card', { hasText: 'Two Screens' }).first().getByRole('button', { name: 'Seat' }).click();
      const seat = page.getByRole('dialog', { name: /^Seat token/ });
      await seat.getByRole('combobox', { name: 'Free table' }).selectOption(table);
      return seat;
    };
    const seatHere = await seatDialog(here, 't-hall-8');
    const seatThere = await seatDialog(there, 't-hall-6');
    await dropSlowly('POST', '/api/v1/waiting/:id/status');
    await seatHere.getByRole('button', { name: 'Seat them' }).click();
    await taken();
    await seatThere.getByRole('button', { name: 'Seat them' }).click();
    await seatThere.waitFor({ state: 'detached' });
    await seatHere.getByRole('alert').waitFor();
    assert.equal(await seatHere.isVisible(), true, 'no success for a seating that was not made');
    const seated = (await named('Two Screens')).filter((w) => w.status === 'seated');
    assert.deepEqual(seated.map((w) => w.tableName), ['T6'], 'seated where the other station asked');

    // Two guests with neither a name nor a phone: this add is cut while the other station adds two such guests.
    await seatHere.getByRole('button', { name: 'Cancel' }).click();
    await seatHere.waitFor({ state: 'detached' });
    const tokens = async () => ((await cashier.get('/api/v1/waiting')).body as unknown[]).length;
    const before = await tokens();
    await here.list.getByRole('button', { name: 'Add guests' }).click();
    const guests = here.page.getByRole('dialog', { name: 'Add guests to the waiting list' });
    await guests.getByLabel('How many guests').fill('2');
    await dropSlowly('POST', '/api/v1/waiting');
    await guests.getByRole('button', { name: 'Add to the list' }).click();
    await taken();
    await cashier.ok('POST', '/api/v1/waiting', { guestName: '', phone: '', partySize: 2, notes: '' });
    await maybeRecorded(guests).waitFor();
    assert.equal(await tokens(), before + 1, 'the other station’s guests alone: this add was cut');
    assert.match(await maybeRecorded(guests).innerText(), /Since you pressed: #\d+ Guest · 2 guests, by this press or at another station\./);
  });
});
