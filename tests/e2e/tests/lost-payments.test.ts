import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openHarness, pairedStation } from '../lib/station.ts';
import { money } from '../lib/faults.ts';

// A write that carries its own requestId and whose answer is lost (`loseAnswer`:
// made, answer cut) or dropped (`drop`: cut before it is made), through the real
// relay and the development main PC, while another station pays the same bill:
// the station sends the same request again, and the main PC's answer to it says
// what happened. Counted from what the main PC recorded.

const plain = (minor: number) => (minor / 100).toFixed(2);
/**
 * Long enough for the other station's payment to go in while this one is held
 * at the main PC, also on a busy machine: a payment of theirs that came after
 * ours would leave their screen a due that this test does not wait for.
 */
const HELD_MS = 10_000;

describe('a payment whose answer was lost is settled by its own requestId', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  const pages = pagesClosedAfterEach('lost-payments');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
  });

  async function orderScreen(orderId: string, user = 'priya'): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { screen: 'order', order: orderId, signin: `${user}:${user}-pass`, look: 'classic', theme: 'classic' });
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const method = (page: Page, name: string) => checkout(page).getByRole('radio', { name, exact: true });
  const orderOf = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const billOf = async (orderId: string) => (await cashier.get(`/api/v1/bills/${(await orderOf(orderId)).bill.id}`)).body;
  const paymentsOf = async (orderId: string) =>
    ((await billOf(orderId)).payments as { kind: string; methodName: string; amountMinor: number }[]).filter((p) => p.kind === 'payment').map((p) => [p.methodName, p.amountMinor]);
  const faults = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as { hits: number }[];
  async function openCheckout(page: Page) {
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  /** Open shift; T7's checkout open at this station (priya) and at another (anita). */
  async function checkoutAtTwoStations() {
    const owner = await staffApi('anita');
    await owner.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const [here, there] = await Promise.all([orderScreen('ord-7'), orderScreen('ord-7', 'anita')]);
    await Promise.all([openCheckout(here), openCheckout(there)]);
    return { here, there, bill: await billOf('ord-7') };
  }
  /**
   * This station's payment is held at the main PC, then dropped or made with its
   * answer cut; meanwhile the other station pays `theirs` in `theirMethod`.
   */
  async function whileOtherPays(here: Page, there: Page, fault: 'drop' | 'loseAnswer', ours: number, theirs: number, theirMethod: string, dueAfter: number) {
    await method(here, 'Cash').click();
    await checkout(here).getByLabel('Amount').fill(plain(ours));
    await method(there, theirMethod).click();
    await checkout(there).getByLabel('Amount').fill(plain(theirs));
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', [fault]: true, delayMs: HELD_MS, times: 1 });
    await pay(here).click();
    await eventually(faults, (f) => f.length === 0);
    await pay(there).click();
    if (dueAfter > 0) await checkout(there).getByRole('button', { name: `Pay ${money(dueAfter)}` }).waitFor();
    else await checkout(there).getByRole('heading', { name: 'Payment complete' }).waitFor();
  }

  it('dropped while another till records ₹100 cash: sent again by itself, this till records its own; the main PC holds two', async (t) => {
    if (station.skip(t)) return;
    const { here, there, bill } = await checkoutAtTwoStations();
    await whileOtherPays(here, there, 'drop', 10000, 10000, 'Cash', bill.dueMinor - 10000);
    await checkout(here).getByText('₹100.00 Cash is recorded.').waitFor({ timeout: HELD_MS + 30_000 });
    await checkout(here).getByRole('button', { name: `Pay ${money(bill.dueMinor - 20000)}` }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Cash', 10000],
      ['Cash', 10000],
    ]);
    assert.equal(await checkout(here).locator('.pay-form .error-text').count(), 0, 'no failure beside a recorded payment');
    await shootAtBothSizes(here, 'lost-payments-dropped-recorded');
  });

  it('made with its answer lost while another till records ₹100 cash: this till says done; two on record, not three', async (t) => {
    if (station.skip(t)) return;
    const { here, there, bill } = await checkoutAtTwoStations();
    await whileOtherPays(here, there, 'loseAnswer', 10000, 10000, 'Cash', bill.dueMinor - 10000);
    await checkout(here).getByText('₹100.00 Cash is recorded.').waitFor({ timeout: HELD_MS + 30_000 });
    await checkout(here).getByRole('button', { name: `Pay ${money(bill.dueMinor - 20000)}` }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Cash', 10000],
      ['Cash', 10000],
    ]);
    // Nothing goes on by itself afterwards.
    await here.waitForTimeout(2500);
    assert.equal((await paymentsOf('ord-7')).length, 2);
  });

  it('the whole bill paid elsewhere while this till’s payment was dropped: refused, and the other payment named', async (t) => {
    if (station.skip(t)) return;
    const { here, there, bill } = await checkoutAtTwoStations();
    await whileOtherPays(here, there, 'drop', 10000, bill.dueMinor, 'Card', 0);
    const note = checkout(here).getByRole('alert').filter({ hasText: 'Your payment was not recorded' });
    await note.waitFor({ timeout: HELD_MS + 30_000 });
    assert.equal(await note.innerText(), `Your payment was not recorded: this bill was paid at another till (${money(bill.dueMinor)} Card).`);
    await checkout(here).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [['Card', bill.dueMinor]]);
    await shootAtBothSizes(here, 'lost-payments-paid-elsewhere');
  });

  it('no answer to the payment nor to its repeat: said so, and a press that repeats the same payment records it once', async (t) => {
    if (station.skip(t)) return;
    await (await staffApi('anita')).ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const here = await orderScreen('ord-7');
    await openCheckout(here);
    const bill = await billOf('ord-7');
    await method(here, 'Card').click();
    await checkout(here).getByLabel('Amount').fill('100');
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', drop: true, times: 2 });
    await pay(here).click();
    const unknown = checkout(here).getByRole('alert').filter({ hasText: 'also when it was sent again' });
    await unknown.waitFor();
    assert.equal(
      await unknown.locator('p').innerText(),
      'No answer came back for ₹100.00 Card, also when it was sent again: it may or may not be recorded. "Send the same payment again" repeats this same payment; the main PC cannot record it twice.',
    );
    assert.equal(await pay(here).isDisabled(), true, 'no new payment while this one is not known');
    assert.deepEqual(await paymentsOf('ord-7'), []);
    await shootAtBothSizes(here, 'lost-payments-unknown');
    await checkout(here).getByRole('button', { name: 'Send the same payment again' }).click();
    await checkout(here).getByText('₹100.00 Card is recorded.').waitFor();
    await checkout(here).getByRole('button', { name: `Pay ${money(bill.dueMinor - 10000)}` }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
  });

  it('a discount whose answer was lost ends applied, with no "Cannot reach the main PC" beside it', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-7');
    await openCheckout(page);
    const bill = await billOf('ord-7');
    const form = checkout(page).getByRole('form', { name: 'Discount and service charge' });
    await form.getByRole('radio', { name: 'Discount ₹' }).click();
    await form.getByLabel(/^Discount amount/).fill('105');
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/adjust', loseAnswer: true, times: 1 });
    await form.getByRole('button', { name: 'Apply' }).click();
    await form.getByText('Discount of ₹105.00 applied.').waitFor();
    const now = await billOf('ord-7');
    assert.equal(now.discountMinor, 10500);
    assert.ok(now.dueMinor < bill.dueMinor);
    await pay(page).filter({ hasText: money(now.dueMinor) }).waitFor();
    await page.waitForTimeout(1000);
    assert.equal(await checkout(page).getByText(/Cannot reach the main PC/).count(), 0);
    assert.equal(await form.locator('.error-text').count(), 0);
    await shootAtBothSizes(page, 'lost-payments-discount-recorded');
  });

  it('bill making dropped: sent again with its requestId by itself, one bill made, no failure left', async (t) => {
    if (station.skip(t)) return;
    const page = await orderScreen('ord-6');
    assert.equal((await orderOf('ord-6')).bill, null, 'no bill yet');
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/orders/:id/bill', drop: true, times: 1 });
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    await pay(page).waitFor();
    assert.equal((await faults()).length, 0, 'the fault fired');
    assert.equal(await checkout(page).getByText(/Cannot reach|No answer came back/).count(), 0, 'no failure left');
    const orderNumber = Number((await orderOf('ord-6')).orderNumber);
    const bills = ((await cashier.get('/api/v1/bills')).body as { orderNumber: number }[]).filter((b) => Number(b.orderNumber) === orderNumber);
    assert.equal(bills.length, 1, 'one bill');
  });
});
