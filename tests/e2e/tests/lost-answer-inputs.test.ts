import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation } from '../lib/station.ts';

// A write whose answer is lost twice (the press and its own repeat) leaves
// the dialog saying the outcome is not known; the next press decides what
// the main PC holds. The same inputs repeat the same request (the main PC
// answers it with what it did); other inputs are a request of their own,
// never the first one's answer shown as done. Through the real relay and the
// development main PC (`loseAnswer`: made, answer cut; `drop`: cut before it
// is made), counted from what the main PC recorded.

const UNKNOWN = /No answer came back, also when the same request was sent again: it is not known whether/;

interface ChargeChange {
  fromMinor: number;
  toMinor: number;
  reason: string;
}

describe('after two lost answers, the next press', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  const pages = pagesClosedAfterEach('inputs');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
  });

  /** The next two writes to the route (a press and its repeat) get no answer. */
  const twice = (kind: 'loseAnswer' | 'drop', method: string, path: string) => control(station.mainPc, 'POST', '/dev/faults', { method, path, [kind]: true, times: 2 });
  const faultUsed = async () => assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'both faults fired');
  const orderOf = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const chargeOf = async (id: string): Promise<{ feeMinor: number; changes: ChargeChange[] }> => (await cashier.get(`/api/v1/delivery-fee/orders/${id}`)).body.details;
  const approve = async (scope: Locator, prefix: string) => {
    await scope.locator(`#${prefix}-approver`).fill('vikram');
    await scope.locator(`#${prefix}-pin`).fill('24680');
  };

  async function cashierControl(): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    return page;
  }
  async function openBox(page: Page, tab: 'Takeaway' | 'Delivery', orderNumber: number) {
    await page.getByRole('tablist', { name: 'Orders' }).getByRole('tab', { name: new RegExp(`^${tab}`) }).click();
    await page.getByRole('group', { name: `${tab} boxes` }).getByRole('button', { name: new RegExp(`#${orderNumber}\\b`) }).click();
  }

  it('the delivery charge: ₹55 gets no answer twice, then ₹80 is typed and pressed: the main PC holds ₹80, shown as done', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl();
    await openBox(page, 'Delivery', 1012);
    const bar = page.locator('.delivery-bar');
    await bar.getByText('₹30.00').first().waitFor();
    await bar.getByRole('button', { name: 'Change charge' }).click();
    const dialog = page.getByRole('dialog', { name: 'Change the delivery charge of order #1012' });
    await dialog.getByLabel('New delivery charge').fill('55');
    await dialog.getByLabel('Reason').fill('road works on the way');
    await approve(dialog, 'charge');

    await twice('loseAnswer', 'POST', '/api/v1/delivery-fee/override/:id');
    await dialog.getByRole('button', { name: 'Change charge' }).click();
    await dialog.getByRole('alert').filter({ hasText: UNKNOWN }).waitFor();
    await faultUsed();
    assert.equal((await chargeOf('ord-12')).feeMinor, 5500, 'the lost change was made');
    // The order is read again by its change notice: the dialog shows the charge it holds now.
    await dialog.getByText('The charge is ₹55.00 now.').waitFor();

    await dialog.getByLabel('New delivery charge').fill('80');
    await shootAtBothSizes(page, 'inputs-charge-unknown-80-typed');
    await dialog.getByRole('button', { name: 'Change charge' }).click();
    await dialog.waitFor({ state: 'detached' });
    await bar.getByText('₹80.00').first().waitFor();
    assert.equal(await page.getByRole('alert').filter({ hasText: UNKNOWN }).count(), 0, 'no unknown outcome left on screen');
    await shootAtBothSizes(page, 'inputs-charge-done-80');

    const held = await chargeOf('ord-12');
    assert.equal(held.feeMinor, 8000, 'the charge typed last is the one held');
    assert.deepEqual(
      held.changes.map((c) => [c.fromMinor, c.toMinor]),
      [
        [3000, 5500],
        [5500, 8000],
      ],
      'one change per request',
    );
  });

  it('merged tables whose bill got no answer twice: pressed again, one bill for the tables, shown as done', async (t) => {
    if (station.skip(t)) return;
    const merged = await cashier.post('/api/v1/orders/merge-tables', { orderIds: ['ord-4', 'ord-6'] });
    assert.ok(merged.status < 300, JSON.stringify(merged.body));
    // Without change notices nothing but the repeated request can tell this station the bill was made.
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { screen: 'order', order: 'ord-4', signin: 'priya:priya-pass', look: 'classic', theme: 'classic', live: '0' });
    await page.getByText(/^Merged: /).waitFor();
    const billAndPay = page.getByRole('button', { name: /^(Bill & pay|Take payment)/ });
    const panelError = page.locator('.panel-error');

    await twice('loseAnswer', 'POST', '/api/v1/orders/:id/bill-merged-tables');
    await billAndPay.click();
    // The group is read again after the press: it shows the bill, and the order offers the payment.
    await page.getByText(/^Merged: .* · one bill ST\//).waitFor();
    await page.getByRole('button', { name: /^Take payment/ }).waitFor();
    await faultUsed();
    const made = (await orderOf('ord-4')).bill;
    assert.ok(made, 'the lost bill was made');

    await page.waitForTimeout(750); // the page drops a second press of the same button within 700 ms
    await billAndPay.click();
    await page.locator('.dialog.checkout').getByRole('button', { name: /^Pay ₹/ }).waitFor();
    assert.equal(await panelError.count(), 0, 'no failure line for a bill that was made');
    const [four, six] = [await orderOf('ord-4'), await orderOf('ord-6')];
    assert.deepEqual([four.bill.id, six.bill.id], [made.id, made.id], 'one bill for both tables, the one the first press made');
    const bills = (await cashier.get('/api/v1/bills')).body as { id: string; orderNumber: number }[];
    assert.equal(bills.filter((b) => b.orderNumber === four.orderNumber).length, 1, 'one bill made');
  });

  describe('the order type switch', () => {
    async function switchDialog(page: Page) {
      const made = await openOrder(cashier, { orderType: 'takeaway', customerName: 'Meera Pillai', customerPhone: '9876543215', items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
      await openBox(page, 'Takeaway', made.orderNumber);
      await page.getByRole('button', { name: 'Switch Order Type' }).click();
      const dialog = page.getByRole('dialog', { name: `Switch order #${made.orderNumber} to Delivery` });
      await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');
      await dialog.getByLabel('Delivery charge').fill('120');
      await dialog.getByRole('region', { name: 'What changes' }).waitFor();
      await approve(dialog, 'switch-fee-approval');
      return { made, dialog, press: dialog.getByRole('button', { name: 'Switch to Delivery' }) };
    }
    const switchesOf = async (id: string) => (await chargeOf(id)).changes.map((c) => c.toMinor);

    it('lost twice: the order turns over under the dialog, which still switches it to Delivery; pressed again unchanged, done, switched once', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      const { made, dialog, press } = await switchDialog(page);

      await twice('loseAnswer', 'POST', '/api/v1/orders/:id/switch-type');
      await press.click();
      await dialog.getByRole('alert').filter({ hasText: UNKNOWN }).waitFor();
      await faultUsed();
      assert.equal((await orderOf(made.id)).orderType, 'delivery', 'the lost switch was made');
      // Read again by its change notice, the order is a delivery: another address is another switch, which the main PC cannot do now.
      await dialog.getByText(`This order is a delivery already.`).waitFor();
      await dialog.getByLabel('Delivery address').fill('14 Lake Road, Indiranagar');
      await page.waitForTimeout(400); // past the preview's pause
      assert.equal(await press.isDisabled(), true, 'no press for a switch the order cannot take');
      await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');

      await press.click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('.order-card__title', { hasText: /^Delivery/ }).waitFor();
      const order = await orderOf(made.id);
      assert.deepEqual([order.orderType, order.deliveryAddress], ['delivery', '12 Lake Road, Indiranagar']);
      assert.deepEqual(await switchesOf(made.id), [12000], 'switched once');
    });

    it('dropped twice, then another address: the new choice is what the main PC holds, switched once', async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      const { made, dialog, press } = await switchDialog(page);

      await twice('drop', 'POST', '/api/v1/orders/:id/switch-type');
      await press.click();
      await dialog.getByRole('alert').filter({ hasText: UNKNOWN }).waitFor();
      await faultUsed();
      assert.equal((await orderOf(made.id)).orderType, 'takeaway', 'nothing was made');

      await dialog.getByLabel('Delivery address').fill('14 Lake Road, Indiranagar');
      await dialog.getByLabel('Delivery charge').fill('90');
      await dialog.getByRole('region', { name: 'What changes' }).getByText('₹0.00 → ₹90.00').waitFor();
      await press.click();
      await dialog.waitFor({ state: 'detached' });
      const order = await orderOf(made.id);
      assert.deepEqual([order.orderType, order.deliveryAddress], ['delivery', '14 Lake Road, Indiranagar']);
      assert.deepEqual(await switchesOf(made.id), [9000], 'switched once, with the charge typed last');
    });
  });
});
