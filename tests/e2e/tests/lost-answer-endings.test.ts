import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation, type StaffId } from '../lib/station.ts';
import { money } from '../lib/faults.ts';

// Writes whose answer is lost (`loseAnswer`: made at the main PC, answer cut)
// or that are dropped (`drop`: nothing made), through the real relay and the
// development main PC, sometimes with a second station making a change at the
// same time: the screen ends as the main PC's records say and the next press
// makes exactly one new record. Counted from what the main PC recorded.

const plain = (minor: number) => (minor / 100).toFixed(2);

interface Payment {
  kind: string;
  methodName: string;
  amountMinor: number;
}

describe('after a lost answer, the next write', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  const pages = pagesClosedAfterEach('endings');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
  });

  /** The next write to the route: made at the main PC with its answer cut (`lose`), or cut before it is made (`drop`). */
  const fault = (kind: 'loseAnswer' | 'drop', method: string, path: string) => control(station.mainPc, 'POST', '/dev/faults', { method, path, [kind]: true, times: 1 });
  const faultUsed = async () => assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'the fault fired');

  async function orderScreen(orderId: string, { live = true, user = 'priya' } = {}): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    const query: Record<string, string> = { screen: 'order', order: orderId, signin: `${user}:${user}-pass`, look: 'classic', theme: 'classic' };
    if (!live) query.live = '0';
    await openHarness(page, query);
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  async function cashierControl(userId: StaffId = 'u-cashier', look: 'classic' | 'modern' = 'classic'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, userId, look);
    return page;
  }
  const tableCard = (page: Page, name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
  /** A delivery order made at another station, opened from the Classic Delivery tab. */
  async function openDeliveryOrder(page: Page) {
    const made = await openOrder(cashier, {
      orderType: 'delivery',
      customerName: 'Meera Pillai',
      customerPhone: '9876543215',
      deliveryAddress: '12 Lake Road, Indiranagar',
      items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }],
    });
    await page.getByRole('button', { name: 'Tables' }).click();
    await page.getByRole('tab', { name: /^Delivery/ }).click();
    await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: new RegExp(`#${made.orderNumber}`) }).click();
    return made;
  }
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const method = (page: Page, name: string) => checkout(page).getByRole('radio', { name, exact: true });
  const orderOf = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const billOf = async (orderId: string) => (await cashier.get(`/api/v1/bills/${(await orderOf(orderId)).bill.id}`)).body;
  const paymentsOf = async (orderId: string) =>
    ((await billOf(orderId)).payments as Payment[]).filter((p) => p.kind === 'payment').map((p) => [p.methodName, p.amountMinor]);
  /** The page drops a second press of the same button within 700 ms; a cashier's next press comes later. */
  const pressLater = async (button: Locator) => {
    await button.page().waitForTimeout(750);
    await button.click();
  };
  async function openCheckout(page: Page) {
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  /** Open shift; T7's checkout open at this station (priya) and at another (anita). */
  async function checkoutAtTwoStations() {
    const owner = await staffApi('anita');
    await owner.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const [here, there] = await Promise.all([orderScreen('ord-7'), orderScreen('ord-7', { user: 'anita' })]);
    await Promise.all([openCheckout(here), openCheckout(there)]);
    return { here, there, bill: await billOf('ord-7') };
  }

  /** T7's checkout: ₹100 by card, recorded at the main PC with its answer lost. */
  async function cardPaymentLost(live: boolean) {
    const page = await orderScreen('ord-7', { live });
    await openCheckout(page);
    const due = (await billOf('ord-7')).dueMinor as number;
    await method(page, 'Card').click();
    await checkout(page).getByLabel('Amount').fill('100');
    await fault('loseAnswer', 'POST', '/api/v1/bills/:id/payments');
    await pay(page).click();
    return { page, due };
  }

  it('a payment after a lost one is recorded as a payment of its own', async (t) => {
    if (station.skip(t)) return;
    const { page, due } = await cardPaymentLost(true);
    // The same request sent again is answered with the first answer: recorded once.
    await checkout(page).getByText('₹100.00 Card is recorded.').waitFor();
    await checkout(page).getByRole('button', { name: `Pay ${money(due - 10000)}` }).waitFor();
    await faultUsed();
    assert.equal(await checkout(page).getByLabel('Amount').inputValue(), '', 'what was typed for the recorded payment is gone');
    await shootAtBothSizes(page, 'endings-payment-after-lost');

    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill(plain(due - 10000));
    await checkout(page).getByLabel('Cash received').fill(plain(due - 10000 + 5000));
    await pressLater(pay(page));
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['Cash', due - 10000],
    ]);
    assert.equal((await billOf('ord-7')).status, 'paid');
  });

  it('without change notices a lost payment is told recorded by its repeat, and the next press is a payment of its own', async (t) => {
    if (station.skip(t)) return;
    // No change notices: only the repeat of the same request tells that the card payment went in.
    const { page, due } = await cardPaymentLost(false);
    await checkout(page).getByText('₹100.00 Card is recorded.').waitFor();
    await faultUsed();
    await checkout(page).getByRole('button', { name: `Pay ${money(due - 10000)}` }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
    await shootAtBothSizes(page, 'endings-payment-replayed');

    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill(plain(due - 10000));
    await pressLater(pay(page));
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['Cash', due - 10000],
    ]);
  });

  it('a UPI QR made for the whole bill follows a part payment, here and at another station', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-7');
    await openCheckout(page);
    const bill = await billOf('ord-7');
    const display = async () => (await cashier.get('/api/v1/upi/display')).body;
    const panelAmount = checkout(page).getByRole('region', { name: 'UPI QR' }).locator('.qr-panel__amount');

    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
    await checkout(page).getByRole('button', { name: 'Show UPI QR' }).click();
    await panelAmount.filter({ hasText: money(bill.dueMinor) }).waitFor();
    const first = await display();
    assert.equal(first.amountMinor, bill.dueMinor);

    // ₹100 in cash here: the QR, the receipt and the customer display ask for the rest.
    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill('100');
    await pay(page).click();
    await checkout(page).getByRole('button', { name: `Pay ${money(bill.dueMinor - 10000)}` }).waitFor();
    await method(page, 'UPI').click();
    await panelAmount.filter({ hasText: money(bill.dueMinor - 10000) }).waitFor();
    const second = await display();
    assert.deepEqual([second.amountMinor, second.status], [bill.dueMinor - 10000, 'waiting'], 'the customer display asks for the rest');
    assert.notEqual(second.id, first.id);
    assert.match(second.uri, new RegExp(`am=${plain(bill.dueMinor - 10000)}`));
    await checkout(page).getByLabel(/^Receipt /).getByText('Scan this QR code to pay with any UPI app:').waitFor();
    await shootAtBothSizes(page, 'endings-upi-after-part-payment');

    // ₹200 by card at another station while this one shows the QR.
    const paid = await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: 20000 }] });
    assert.equal(paid.status, 200, JSON.stringify(paid.body));
    const rest = bill.dueMinor - 30000;
    await panelAmount.filter({ hasText: money(rest) }).waitFor();
    assert.equal((await display()).amountMinor, rest);

    await checkout(page).getByRole('button', { name: 'Verify payment' }).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Cash', 10000],
      ['Card', 20000],
      ['UPI', rest],
    ]);
  });

  it('a dropped cancel leaves no stale UPI QR: said as still asked until the retry cancels it, at two stations', async (t) => {
    if (station.skip(t)) return;
    const { here, there, bill } = await checkoutAtTwoStations();
    const rest = bill.dueMinor - 10000;
    const display = async () => (await cashier.get('/api/v1/upi/display')).body;
    const requests = async () => (await control(station.mainPc, 'GET', `/dev/upi-requests?billId=${bill.id}`)) as { id: string; status: string; amountMinor: number }[];

    // This station shows its own UPI QR for the whole bill.
    await method(here, 'UPI').click();
    await checkout(here).getByRole('radio', { name: 'Own UPI QR' }).click();
    await checkout(here).getByRole('button', { name: 'Show UPI QR' }).click();
    await checkout(here).getByRole('region', { name: 'UPI QR' }).locator('.qr-panel__amount').filter({ hasText: money(bill.dueMinor) }).waitFor();
    const [old] = await requests();
    assert.deepEqual([old.amountMinor, (await display()).id], [bill.dueMinor, old.id]);

    // Every cancel is cut on its way until the test lets them through; the other station takes ₹100 by card.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 0 });
    await method(there, 'Card').click();
    await checkout(there).getByLabel('Amount').fill('100');
    await pay(there).click();
    await checkout(there).getByRole('button', { name: `Pay ${money(rest)}` }).waitFor();

    const warning = checkout(here).getByRole('alert').filter({ hasText: 'The customer display still asks' });
    await warning.waitFor();
    assert.match(await warning.innerText(), new RegExp(`still asks ${money(bill.dueMinor).replace('.', '\\.')} for this bill\\. It must not be paid: only ${money(rest).replace('.', '\\.')} is due now\\.`));
    assert.equal((await display()).amountMinor, bill.dueMinor, 'the old QR really is still asked meanwhile');
    await shootAtBothSizes(here, 'endings-upi-stale-qr');
    // Tried again while it stays: more cancels reach the main PC than the first of each station.
    await eventually(async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as { hits: number }[])[0].hits, (hits) => hits >= 4);
    assert.equal(await warning.count(), 1, 'still said while the cancel does not go through');

    await control(station.mainPc, 'DELETE', '/dev/faults');
    await warning.waitFor({ state: 'detached' });
    await checkout(there).getByRole('alert').filter({ hasText: 'The customer display still asks' }).waitFor({ state: 'detached' });
    const after = await requests();
    assert.equal(after.find((q) => q.id === old.id)?.status, 'cancelled', 'the old QR is cancelled at the main PC');
    const open = after.filter((q) => ['generated', 'waiting', 'claimed', 'expired'].includes(q.status));
    assert.deepEqual(open.map((q) => q.amountMinor), [rest], 'one open QR, for what is due');
    // The customer display never asks more than is due from here on.
    for (let i = 0; i < 5; i += 1) {
      const shown = await display();
      assert.ok(!shown || shown.amountMinor <= rest, `the display asks ${shown?.amountMinor}`);
      await here.waitForTimeout(500);
    }
  });

  it('a payment refused because the due fell says the main PC’s reason; one refused because the bill was paid says it was paid at another till', async (t) => {
    if (station.skip(t)) return;
    const { here, there, bill } = await checkoutAtTwoStations();
    const slowly = () => control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', delayMs: 2500, times: 1 });
    const taken = () => eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);

    // The whole due in cash here, held at the main PC while the other station takes ₹100 by card.
    await method(here, 'Cash').click();
    await checkout(here).getByLabel('Amount').fill(plain(bill.dueMinor));
    await method(there, 'Card').click();
    await checkout(there).getByLabel('Amount').fill('100');
    await slowly();
    await pay(here).click();
    await taken();
    await pay(there).click();
    await checkout(here).locator('.pay-form .error-text').filter({ hasText: `Only ${plain(bill.dueMinor - 10000)} is left to pay.` }).waitFor();
    assert.equal(await checkout(here).getByText('Check the marked fields and try again.').count(), 0);
    assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
    await shootAtBothSizes(here, 'endings-payment-due-fell');

    // The rest at both stations at the same moment: the other station's goes in first.
    await checkout(here).getByRole('button', { name: `Pay ${money(bill.dueMinor - 10000)}` }).waitFor();
    assert.equal(await checkout(here).getByLabel('Amount').inputValue(), '', 'what was typed against the old due is gone');
    await slowly();
    await pressLater(pay(here));
    await taken();
    await pay(there).click();
    await checkout(there).getByRole('heading', { name: 'Payment complete' }).waitFor();
    const note = checkout(here).getByRole('alert').filter({ hasText: 'Your payment was not recorded: this bill was paid at another till' });
    await note.waitFor();
    assert.equal(await note.innerText(), `Your payment was not recorded: this bill was paid at another till (${money(bill.dueMinor - 10000)} Card).`);
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['Card', bill.dueMinor - 10000],
    ]);
    assert.equal(await checkout(there).getByText('Your payment was not recorded').count(), 0, 'the station whose payment went in says nothing of the kind');
    await shootAtBothSizes(here, 'endings-paid-at-another-till');
  });

  it('a new customer saved once: after a lost answer it is listed to use, and after a dropped one pressed again it is saved', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl();
    await tableCard(page, 'T5').click();
    const named = async (name: string) => ((await cashier.get(`/api/v1/customers?search=${encodeURIComponent(name)}`)).body as { id: string; name: string }[]).filter((c) => c.name === name);
    const person = page.locator('.people__person');

    async function newCustomer(name: string, phone: string) {
      await page.getByRole('button', { name: /^(Choose a saved customer|Change the customer)$/ }).first().click();
      const book = page.getByRole('dialog', { name: 'Choose customer' });
      await book.getByLabel('Search customers').fill(phone);
      await book.getByRole('button', { name: 'New customer' }).click();
      const form = page.getByRole('dialog', { name: 'New customer' });
      await form.getByLabel('Name').fill(name);
      return form;
    }

    await fault('loseAnswer', 'POST', '/api/v1/customers');
    let form = await newCustomer('Lost Answer Guest', '9845011111');
    await form.getByRole('button', { name: 'Save customer' }).click();
    // Saved since the press, by it or by another station: used for the order only when pressed.
    await form.getByRole('alert').filter({ hasText: 'Since you pressed: Lost Answer Guest · 9845011111 was saved to the customer book' }).waitFor();
    await form.getByRole('button', { name: 'Use Lost Answer Guest' }).click();
    await form.waitFor({ state: 'detached' });
    await person.filter({ hasText: 'Lost Answer Guest' }).waitFor();
    await faultUsed();
    assert.equal((await named('Lost Answer Guest')).length, 1, 'one press, one customer');
    assert.equal((await orderOf('ord-5')).customerName, 'Lost Answer Guest');

    await fault('drop', 'POST', '/api/v1/customers');
    form = await newCustomer('Dropped Answer Guest', '9845022222');
    const save = form.getByRole('button', { name: 'Save customer' });
    await save.click();
    await form.getByRole('alert').waitFor();
    await faultUsed();
    assert.equal((await named('Dropped Answer Guest')).length, 0);
    await pressLater(save);
    await form.waitFor({ state: 'detached' });
    await person.filter({ hasText: 'Dropped Answer Guest' }).waitFor();
    assert.equal((await named('Dropped Answer Guest')).length, 1, 'saved by the second press only');
  });

  const openOrderOn = async (tableId: string) => {
    const floors = (await cashier.get('/api/v1/floors?kind=all')).body as { tables: { id: string; openOrder: { id: string } | null }[] }[];
    return floors.flatMap((f) => f.tables).find((tb) => tb.id === tableId)?.openOrder ?? null;
  };
  const ordersOnTable = async (tableName: string) =>
    ((await cashier.get('/api/v1/orders?status=all')).body as { tableName: string | null }[]).filter((o) => o.tableName === tableName).length;

  it('the first dish on a free table (Modern) opens one order without a failure; the next tap adds to it', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-cashier', 'modern');
    const before = await ordersOnTable('T4');
    await page.getByRole('button', { name: /^T4\b/ }).click();
    const region = page.getByRole('region', { name: 'Order and KOT' });
    await region.getByText('Table T4').waitFor();
    await fault('loseAnswer', 'POST', '/api/v1/orders');
    await page.getByTitle('Butter Naan', { exact: true }).click();
    const row = region.locator('.dish-row', { hasText: 'Butter Naan' });
    await row.waitFor();
    await faultUsed();
    assert.equal(await page.locator('.modern__toast--error').count(), 0, 'no failure for an order that was made');
    await pressLater(page.getByTitle('Butter Naan', { exact: true }));
    await row.locator('.dish-row__qty', { hasText: '2' }).waitFor();
    const made = await openOrderOn('t-hall-4');
    assert.ok(made);
    assert.equal(await ordersOnTable('T4'), before + 1, 'one order');
    assert.deepEqual((await orderOf(made.id)).items.map((l: { itemName: string; quantity: number }) => [l.itemName, l.quantity]), [['Butter Naan', 2]]);
    await shootAtBothSizes(page, 'endings-modern-first-dish');
  });

  it('a Classic tap on a free table opens its order after a lost answer, and the empty order goes with Back', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-cashier', 'classic');
    await fault('loseAnswer', 'POST', '/api/v1/orders');
    await tableCard(page, 'T4').click();
    await page.locator('.order-card__title', { hasText: /^Table T4$/ }).waitFor();
    await faultUsed();
    assert.equal(await page.getByRole('alert').count(), 0, 'no failure for an order that was made');
    const made = await openOrderOn('t-hall-4');
    assert.ok(made, 'the table holds the order shown');
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => openOrderOn('t-hall-4'), (o) => o === null);
  });

  it('a table change, a shared table taken away and an order type switch end as done after a lost answer', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-cashier', 'classic');
    const title = (text: string) => page.locator('.order-card__title', { hasText: new RegExp(`^${text}$`) });

    // T5's order moves to T4.
    await tableCard(page, 'T5').click();
    await title('Table T5').waitFor();
    await page.getByRole('button', { name: 'Change table' }).click();
    const move = page.getByRole('dialog', { name: /^Change table · order #1005/ });
    await fault('loseAnswer', 'POST', '/api/v1/orders/:id/move');
    await move.getByRole('button', { name: /^T4\b/ }).click();
    await move.waitFor({ state: 'detached' });
    await faultUsed();
    await title('Table T4').waitFor();
    assert.equal((await orderOf('ord-5')).tableName, 'T4');

    // A shared table made at T4 is taken away again.
    const shared = await cashier.post('/api/v1/tables/t-hall-4/share', { suffix: 'A' });
    assert.equal(shared.status, 200, JSON.stringify(shared.body));
    await page.getByRole('button', { name: 'Share Table' }).click();
    const share = page.getByRole('dialog', { name: 'Share Table' });
    await fault('loseAnswer', 'DELETE', '/api/v1/tables/:id/share');
    await share.getByRole('button', { name: 'Take away T4 A' }).click();
    await share.getByRole('button', { name: 'Take away T4 A' }).waitFor({ state: 'detached' });
    await faultUsed();
    assert.equal(await share.getByRole('alert').count(), 0, 'no failure for a table that went');
    const tables = ((await cashier.get('/api/v1/floors?kind=all')).body as { tables: { name: string; isActive: boolean }[] }[]).flatMap((f) => f.tables);
    assert.deepEqual(tables.filter((tb) => tb.name === 'T4 A').map((tb) => tb.isActive), [false], 'the shared table went');
    await share.getByRole('button', { name: 'Cancel' }).click();
    await share.waitFor({ state: 'detached' });

    // A delivery order becomes a takeaway.
    const made = await openDeliveryOrder(page);
    await page.getByRole('button', { name: 'Switch Order Type' }).click();
    const dialog = page.getByRole('dialog', { name: `Switch order #${made.orderNumber} to Takeaway` });
    await dialog.getByRole('region', { name: 'What changes' }).waitFor();
    await fault('loseAnswer', 'POST', '/api/v1/orders/:id/switch-type');
    await dialog.getByRole('button', { name: 'Switch to Takeaway' }).click();
    await dialog.waitFor({ state: 'detached' });
    await faultUsed();
    assert.equal((await orderOf(made.id)).orderType, 'takeaway');
  });

  it('a WhatsApp bill whose answer was lost lists the message queued since the press, by it or another station, and the customer gets one message', async (t) => {
    if (station.skip(t)) return;
    await control(station.mainPc, 'POST', '/dev/whatsapp', { canSendReceipts: true });
    const page = await orderScreen('ord-7');
    await openCheckout(page);
    const billId = (await orderOf('ord-7')).bill.id;
    await checkout(page).getByRole('button', { name: 'WhatsApp' }).click();
    const dialog = page.getByRole('dialog', { name: 'Send the bill on WhatsApp' });
    await dialog.getByLabel("Customer's WhatsApp number").fill('98765 43210');
    await fault('loseAnswer', 'POST', '/api/v1/bills/:id/whatsapp');
    await dialog.getByRole('button', { name: 'Send bill' }).click();
    await dialog.getByRole('list', { name: 'Messages for this bill' }).getByRole('listitem').first().waitFor();
    await faultUsed();
    // Another station sending the bill to the same number looks the same: listed, never shown as this press's.
    await dialog.getByRole('alert').filter({ hasText: 'Since you pressed: a message of this bill to 98765 43210 was queued, by this press or at another station.' }).waitFor();
    await afterPageTimers(page, 300);
    assert.equal(await dialog.locator('.error-text').count(), 0, 'no failure for a message that was queued');
    const sent = (await cashier.get(`/api/v1/bills/${billId}/whatsapp`)).body as unknown[];
    assert.equal(sent.length, 1, 'one press, one message');
    await shootAtBothSizes(page, 'endings-whatsapp-lost');
  });

  it('a WhatsApp bill whose messages could not be read at the press: nothing is sent, and it says so; the customer gets no message', async (t) => {
    if (station.skip(t)) return;
    await control(station.mainPc, 'POST', '/dev/whatsapp', { canSendReceipts: true });
    const page = await orderScreen('ord-7');
    await openCheckout(page);
    const billId = (await orderOf('ord-7')).bill.id;
    await checkout(page).getByRole('button', { name: 'WhatsApp' }).click();
    const dialog = page.getByRole('dialog', { name: 'Send the bill on WhatsApp' });
    await dialog.getByLabel("Customer's WhatsApp number").fill('98765 43210');
    // Two: the dialog's own 5 s poll may take one first.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'GET', path: '/api/v1/bills/:id/whatsapp', status: 503, code: 'MAIN_PC_BUSY', message: 'The main PC is busy.', times: 2 });
    await dialog.getByRole('button', { name: 'Send bill' }).click();
    await dialog.getByText('Nothing was sent: this station could not read the current state from the main PC. The main PC is busy.').waitFor();
    await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[], (f) => f.length === 0);
    assert.deepEqual((await cashier.get(`/api/v1/bills/${billId}/whatsapp`)).body, [], 'nothing sent');
  });

  it('a Food Delivery App switch, an unmerge and a delivery person chosen: the screen shows each with no failure', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl('u-owner', 'modern');
    const delivery = page.getByRole('switch', { name: 'Delivery orders from the Food Delivery App' });
    await fault('loseAnswer', 'PUT', '/api/v1/shop/availability');
    await delivery.click();
    await eventually(() => delivery.getAttribute('aria-checked'), (v) => v === 'false');
    await faultUsed();
    await afterPageTimers(page, 300);
    assert.equal(await page.getByRole('alert').filter({ hasText: 'Cannot reach' }).count(), 0, 'no failure for the switch that took');
    assert.equal((await cashier.get('/api/v1/shop/status')).body.availability.delivery, false);
    await page.context().close();

    const classic = await cashierControl('u-cashier', 'classic');
    const merged = await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] });
    assert.ok(merged.status < 300, JSON.stringify(merged.body));
    await tableCard(classic, 'T2').click();
    await fault('loseAnswer', 'POST', '/api/v1/orders/:id/unmerge-tables');
    await classic.getByRole('button', { name: 'Unmerge' }).click();
    await classic.getByRole('button', { name: 'Merge Table' }).waitFor();
    await faultUsed();
    assert.equal(await classic.locator('.panel-error').count(), 0, 'no failure for the tables that came apart');
    assert.equal((await cashier.get('/api/v1/orders/ord-4/merge-group')).body, null);

    // A delivery order's delivery person.
    const made = await openDeliveryOrder(classic);
    const person = classic.getByRole('combobox', { name: 'Delivery person' });
    const option = (await person.locator('option').nth(1).getAttribute('value'))!;
    await fault('loseAnswer', 'POST', '/api/v1/orders/:id/delivery-person');
    await person.selectOption(option);
    await eventually(async () => (await orderOf(made.id)).deliveryPersonId, (v) => v === option);
    await faultUsed();
    // The select shows the order as the page read it back after the lost answer.
    await eventually(() => person.inputValue(), (v) => v === option);
    assert.equal(await classic.getByText(/Cannot reach the main PC/).count(), 0, 'no failure for the person now on the order');
    await shootAtBothSizes(classic, 'endings-delivery-person');
  });

  it('a menu that fails to load stays said through other notices, until a load succeeds', async (t) => {
    if (station.skip(t)) return;
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'GET', path: '/api/v1/menu', status: 500, code: 'MENU_BROKEN', message: 'The menu could not be read.', times: 0 });
    const page = await cashierControl('u-cashier', 'modern');
    const said = page.getByText('The menu could not be read.');
    await said.waitFor();
    // A table changes at another station: the floors load again, the menu's failure stays.
    const floorsAgain = page.waitForResponse((r) => r.url().includes('/api/v1/floors'));
    await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [] });
    await floorsAgain;
    await afterPageTimers(page, 300);
    assert.equal(await said.count(), 1, 'the failure is still said');
    assert.equal(await page.getByText('Loading…').count(), 0);
    await shootAtBothSizes(page, 'endings-menu-failed');

    await control(station.mainPc, 'DELETE', '/dev/faults');
    const owner = await staffApi('anita');
    await owner.ok('POST', '/api/v1/menu/items/it-butter-naan/availability', { isAvailable: false });
    await said.waitFor({ state: 'detached' });
  });

  it('the Classic look says a platform order was picked up and charged', async (t) => {
    if (station.skip(t)) return;
    const kitchen = await staffApi('ravi');
    for (const line of (await orderOf('ord-11')).items) {
      for (const status of ['ready', 'served']) await kitchen.post(`/api/v1/kitchen/lines/${line.id}/status`, { status });
    }
    const page = await cashierControl('u-cashier', 'classic');
    await page.getByRole('tab', { name: /^Delivery/ }).click();
    await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1011/ }).click();
    await page.getByRole('button', { name: 'Picked up' }).click();
    const note = page.getByRole('status').filter({ hasText: /^Picked up · .* · charged to Swiggy$/ });
    await note.waitFor();
    assert.equal((await orderOf('ord-11')).status, 'completed');
    await shootAtBothSizes(page, 'endings-classic-picked-up');
  });

  it('a waiter is offered "Cancel order" and the main PC’s answer decides', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-5', { user: 'arjun' });
    await page.getByRole('button', { name: 'Cancel order' }).click();
    const dialog = page.getByRole('dialog', { name: 'Cancel order #1005' });
    await dialog.getByRole('button', { name: 'Cancel it' }).click();
    await dialog.getByRole('alert').waitFor();
    const said = (await dialog.getByRole('alert').textContent()) ?? '';
    assert.ok(said.length > 0, 'the main PC’s refusal is shown');
    assert.equal((await orderOf('ord-5')).status, 'open', 'nothing was cancelled');
    await shootAtBothSizes(page, 'endings-waiter-cancel-refused');
  });

  /** Cashier Control with the cashier's own shift's close dialog open and ₹2,380 typed as counted. */
  async function closingShift() {
    const page = await cashierControl('u-cashier', 'classic');
    const shift = (await cashier.get('/api/v1/shifts/current')).body.shift;
    assert.ok(shift, 'the cashier has an open shift');
    await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Close shift' }).click();
    const closing = page.getByRole('dialog', { name: 'Close shift' });
    await closing.getByText('Expected in drawer').waitFor();
    await closing.getByLabel(/Cash counted in the drawer/).fill('2380');
    return { page, shift, closing };
  }

  it('a shift closed at another station first says so, with the count recorded there', async (t) => {
    if (station.skip(t)) return;
    const { page, shift, closing } = await closingShift();
    // The same user closes it on another station with another count.
    const there = await cashier.post(`/api/v1/shifts/${shift.id}/close`, { countedCashMinor: 250000, notes: 'other till' });
    assert.equal(there.status, 200, JSON.stringify(there.body));
    await closing.getByRole('button', { name: 'Close shift' }).click();
    const closed = page.getByRole('dialog', { name: 'Shift closed' });
    await closed.getByText('This shift was already closed elsewhere. The count shown is the one recorded there, not the one typed here.').waitFor();
    assert.equal((await cashier.get(`/api/v1/shifts/${shift.id}`)).body.shift.countedCashMinor, 250000, 'the first close stands');
    await shootAtBothSizes(page, 'endings-shift-closed-elsewhere');
  });

  it('what is said after a lost answer: a close whose answer was lost and whose read-back failed, pressed again, is this close; an Unmerge that went through clears the failure of the press before it', async (t) => {
    if (station.skip(t)) return;
    const { page, shift, closing } = await closingShift();
    await fault('loseAnswer', 'POST', '/api/v1/shifts/:id/close');
    // The read-back fails as the main PC's answer: a read whose answer is cut on a pooled connection is sent again by the relay.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'GET', path: '/api/v1/shifts/:id', status: 503, code: 'MAIN_PC_BUSY', message: 'The main PC is busy.', times: 1 });
    const close = closing.getByRole('button', { name: 'Close shift' });
    await close.click();
    await closing.getByRole('alert').filter({ hasText: /may have been closed/ }).waitFor();
    await faultUsed();
    assert.equal((await cashier.get(`/api/v1/shifts/${shift.id}`)).body.shift.countedCashMinor, 238000, 'the lost press closed it with the count typed');
    await pressLater(close);
    const closed = page.getByRole('dialog', { name: 'Shift closed' });
    await closed.getByRole('button', { name: 'Done' }).waitFor();
    assert.equal(await closed.getByText(/closed elsewhere/).count(), 0, 'the close typed here is not said to be another');
    await closed.getByRole('button', { name: 'Done' }).click();

    // Unmerge: the first press cut before it was made; Vikram gives T9 a dish; pressed again, the tables come apart.
    await cashier.ok('POST', '/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] });
    await tableCard(page, 'T2').click();
    const unmerge = page.getByRole('button', { name: 'Unmerge' });
    await fault('drop', 'POST', '/api/v1/orders/:id/unmerge-tables');
    await unmerge.click();
    await page.locator('.panel-error').filter({ hasText: /^Cannot reach the main PC/ }).waitFor();
    await faultUsed();
    const vikram = await staffApi('vikram');
    const nine = await orderOf('ord-6');
    await vikram.ok('POST', '/api/v1/orders/ord-6/items', { requestId: randomUUID(), expectedVersion: nine.version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    await pressLater(unmerge);
    await page.getByRole('button', { name: 'Merge Table' }).waitFor();
    assert.equal((await cashier.get('/api/v1/orders/ord-4/merge-group')).body, null, 'the tables came apart');
    assert.equal(await page.locator('.panel-error').count(), 0, 'the first press’s failure went with the press that took');
  });

  it('a dropped payment while another station records the same one: this one is sent again and recorded as its own', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-7');
    await openCheckout(page);
    const bill = await billOf('ord-7');
    await method(page, 'Card').click();
    await checkout(page).getByLabel('Amount').fill('100');
    await fault('drop', 'POST', '/api/v1/bills/:id/payments');
    await pay(page).click();
    await checkout(page).getByRole('alert').filter({ hasText: 'No answer came back for ₹100.00 Card.' }).waitFor();
    await faultUsed();
    const there = await cashier.post(`/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: 10000 }] });
    assert.equal(there.status, 200, JSON.stringify(there.body));
    await checkout(page).getByText('₹100.00 Card is recorded.').waitFor();
    await checkout(page).getByRole('button', { name: `Pay ${money(bill.dueMinor - 20000)}` }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['Card', 10000],
    ], 'the other station’s payment and this one’s');
  });
});
