import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach } from '../lib/browser.ts';
import { openBillByNumber } from '../lib/cashierScreens.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { mainPcFaults } from '../lib/faults.ts';
import { openHarness, pairedStation } from '../lib/station.ts';

// The writes of the bills and the checkout that nothing tells apart from
// another till's same write: a reprint the page prints, feedback, the
// customer display's "I have paid", a gateway QR's check and cancel, and an
// app order's reject and refund. Each press whose answer is lost after the
// write was made, cut before it was made, or cut while Vikram (a second staff
// session through the relay) does the same or the opposite, ends as the main
// PC holds it, counted there: never said done when not held, never a
// failure shown as done.

describe('bills and checkout, between the tries', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  let vikram: StaffApi;
  const pages = pagesClosedAfterEach('between-tries-bills');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    vikram = await staffApi('vikram');
  });

  const { fault, cutSlowly, taken } = mainPcFaults(station);
  const lose = (method: string, path: string) => fault({ method, path, loseAnswer: true });
  const cut = (method: string, path: string) => fault({ method, path, drop: true });
  const UNREACHABLE = /Cannot reach the main PC/;

  async function harness(query: Record<string, string>): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    // The page's own print: counted, never a system dialog.
    await page.addInitScript(() => {
      (window as unknown as { __prints: number }).__prints = 0;
      window.print = () => {
        (window as unknown as { __prints: number }).__prints += 1;
        setTimeout(() => window.dispatchEvent(new Event('afterprint')), 0);
      };
    });
    page.on('dialog', (d) => void d.accept());
    await openHarness(page, { signin: 'priya:priya-pass', ...query });
    return page;
  }
  const prints = (page: Page) => page.evaluate(() => (window as unknown as { __prints: number }).__prints);
  const billOf = async (orderId: string) => {
    const order = await cashier.ok('GET', `/api/v1/orders/${orderId}`);
    return cashier.ok('GET', `/api/v1/bills/${order.bill.id}`);
  };

  describe('a reprint the page prints, and feedback: told, counted as the main PC holds them', () => {
    /** Order #1002's bill open in the Classic bills list; no printer is chosen anywhere, so the page prints a reprint. */
    async function bill1002() {
      const page = await harness({ screen: 'bills', look: 'classic' });
      await page.locator('.bills-table__row').first().waitFor({ timeout: 60_000 });
      const view = await openBillByNumber(page, 1002);
      const order = ((await control(station.mainPc, 'GET', '/dev/orders')) as { id: string; orderNumber: number }[]).find((o) => o.orderNumber === 1002)!;
      const billId = (await cashier.ok('GET', `/api/v1/orders/${order.id}`)).bill.id as string;
      return { page, view, billId };
    }
    const reprints = async (billId: string) => (await cashier.ok('GET', `/api/v1/bills/${billId}`)).reprintCount as number;
    const feedbackOn = async (billId: string) => ((await control(station.mainPc, 'GET', '/dev/feedback')) as { billId: string; rating: number }[]).filter((f) => f.billId === billId);
    const REPRINT_TOLD = /No answer came back: the reprint may have been counted at the main PC, and nothing was printed here\. Reprint again counts it once more\./;
    const FEEDBACK_TOLD = /No answer came back: the feedback may have been saved\. Saving it again may keep it twice\./;

    async function giveFeedback(page: Page, stars: number) {
      const box = page.getByRole('dialog', { name: /^Feedback for / });
      if (!(await box.count())) await page.locator('.dialog.bill-view').getByRole('button', { name: 'Feedback' }).click();
      await box.getByRole('radio', { name: `${stars} stars` }).click();
      await box.getByRole('button', { name: 'Save feedback' }).click();
      return box;
    }

    const cases: { name: string; run: () => Promise<void> }[] = [
      {
        name: 'a reprint cut before it was counted, then counted with its answer lost: told each time, nothing printed; pressed again it counts once more and prints once',
        run: async () => {
          const { page, view, billId } = await bill1002();
          await cut('POST', '/api/v1/bills/:id/reprint');
          await view.getByRole('button', { name: 'Reprint' }).click();
          await view.getByText(REPRINT_TOLD).waitFor();
          assert.equal(await reprints(billId), 0, 'the cut press was not counted');
          await page.waitForTimeout(750);
          await lose('POST', '/api/v1/bills/:id/reprint');
          await view.getByRole('button', { name: 'Reprint' }).click();
          await view.getByText(REPRINT_TOLD).waitFor();
          assert.equal(await prints(page), 0, 'nothing printed here');
          assert.equal(await reprints(billId), 1, 'the lost press was counted');
          await page.waitForTimeout(750);
          await view.getByRole('button', { name: 'Reprint' }).click();
          await view.getByText('Reprinted 2×').waitFor();
          assert.equal(await eventually(() => prints(page), (n) => n === 1), 1);
          assert.equal(await reprints(billId), 2);
        },
      },
      {
        name: 'a reprint cut on its way while Vikram reprints the same bill: told, not taken as this press, his one count held',
        run: async () => {
          const { page, view, billId } = await bill1002();
          await cutSlowly('POST', '/api/v1/bills/:id/reprint');
          await view.getByRole('button', { name: 'Reprint' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/bills/${billId}/reprint`, {});
          await view.getByText(REPRINT_TOLD).waitFor();
          assert.equal(await prints(page), 0, 'Vikram’s count printed nothing here');
          assert.equal(await reprints(billId), 1, 'Vikram’s reprint only');
        },
      },
      {
        name: 'feedback cut before it was saved, then saved with its answer lost: told each time, never “saved”; one record',
        run: async () => {
          const { page, billId } = await bill1002();
          await cut('POST', '/api/v1/feedback');
          const box = await giveFeedback(page, 5);
          await box.getByText(FEEDBACK_TOLD).waitFor();
          assert.equal((await feedbackOn(billId)).length, 0);
          await page.waitForTimeout(750);
          await lose('POST', '/api/v1/feedback');
          await box.getByRole('button', { name: 'Save feedback' }).click();
          await taken();
          await box.getByText(FEEDBACK_TOLD).waitFor();
          assert.equal(await page.getByText('Thank you — feedback saved.').count(), 0);
          assert.deepEqual((await feedbackOn(billId)).map((f) => f.rating), [5]);
        },
      },
      {
        name: 'feedback cut on its way while Vikram saves feedback on the same bill: told, his record not taken as this press’s',
        run: async () => {
          const { page, billId } = await bill1002();
          await cutSlowly('POST', '/api/v1/feedback');
          const box = await giveFeedback(page, 2);
          await taken();
          await vikram.ok('POST', '/api/v1/feedback', { billId, rating: 2, comment: '' });
          await box.getByText(FEEDBACK_TOLD).waitFor();
          assert.equal(await page.getByText('Thank you — feedback saved.').count(), 0);
          assert.equal((await feedbackOn(billId)).length, 1, 'Vikram’s only');
        },
      },
    ];
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        await c.run();
      });
    }
  });

  describe('a gateway QR’s check and cancel', () => {
    /** T7's bill at the checkout with a PayNest QR showing. */
    async function paynestQr() {
      const page = await harness({ screen: 'order', order: 'ord-7', look: 'classic' });
      await page.getByRole('button', { name: /^Take payment/ }).click({ timeout: 60_000 });
      const checkout = page.locator('.dialog.checkout');
      await checkout.getByRole('radio', { name: 'UPI', exact: true }).click();
      await checkout.getByRole('button', { name: 'Show PayNest QR' }).click();
      await checkout.getByRole('img', { name: 'PayNest QR code' }).waitFor();
      const bill = await billOf('ord-7');
      const payment = await cashier.ok('GET', `/api/v1/bills/${bill.id}/gateway-payment`);
      return { page, checkout, bill, payment, panel: checkout.getByRole('region', { name: 'PayNest QR' }) };
    }
    const paymentNow = async (billId: string) => cashier.ok('GET', `/api/v1/bills/${billId}/gateway-payment`);
    const CANCEL_TOLD = /the PayNest QR may have been cancelled/;
    const CHECK_TOLD = /No answer came back: the payment may have been checked\. Check it again\./;

    const cases: { name: string; run: () => Promise<void> }[] = [
      {
        name: 'a QR cancel cut before it was made: the failure said, the QR still pending; cancelled again with its answer lost: read back cancelled, shown done',
        run: async () => {
          const { checkout, panel, bill, payment } = await paynestQr();
          await cut('POST', '/api/v1/gateway-payments/:id/cancel');
          await panel.getByRole('button', { name: 'Cancel QR' }).click();
          await panel.getByText(UNREACHABLE).waitFor();
          assert.ok(await checkout.getByRole('img', { name: 'PayNest QR code' }).isVisible());
          assert.equal((await paymentNow(bill.id)).status, 'pending');
          await panel.page().waitForTimeout(750);
          await lose('POST', '/api/v1/gateway-payments/:id/cancel');
          await panel.getByRole('button', { name: 'Cancel QR' }).click();
          await taken();
          await checkout.getByRole('button', { name: 'Show PayNest QR' }).waitFor();
          assert.equal(await checkout.getByText(CANCEL_TOLD).count(), 0);
          assert.equal(await checkout.getByText(UNREACHABLE).count(), 0);
          const now = await paymentNow(bill.id);
          assert.deepEqual([now.id, now.status], [payment.id, 'cancelled']);
        },
      },
      {
        name: 'a QR cancel cut on its way while Vikram cancels it too: the same state whoever set it, shown cancelled',
        run: async () => {
          const { checkout, panel, bill, payment } = await paynestQr();
          await cutSlowly('POST', '/api/v1/gateway-payments/:id/cancel');
          await panel.getByRole('button', { name: 'Cancel QR' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/gateway-payments/${payment.id}/cancel`, { expectedVersion: payment.version, reason: 'Cancelled at the other till' });
          await checkout.getByRole('button', { name: 'Show PayNest QR' }).waitFor();
          assert.equal(await checkout.getByText(UNREACHABLE).count(), 0);
          const now = await paymentNow(bill.id);
          assert.deepEqual([now.id, now.status, now.closeReason ?? 'Cancelled at the other till'], [payment.id, 'cancelled', 'Cancelled at the other till']);
        },
      },
      {
        name: 'a QR cancel cut on its way while the customer pays and Vikram’s check sees it: never said cancelled; paid once',
        run: async () => {
          const { checkout, bill, payment, panel } = await paynestQr();
          await cutSlowly('POST', '/api/v1/gateway-payments/:id/cancel');
          await panel.getByRole('button', { name: 'Cancel QR' }).click();
          await taken();
          await control(station.mainPc, 'POST', `/dev/gateway-payments/${payment.id}`, { status: 'success' });
          await vikram.ok('POST', `/api/v1/gateway-payments/${payment.id}/check`, {});
          await checkout.getByRole('heading', { name: 'Payment complete' }).waitFor();
          assert.equal((await paymentNow(bill.id)).status, 'success');
          const paid = await billOf('ord-7');
          assert.equal(paid.status, 'paid');
          assert.equal(paid.payments.length, 1, 'one payment');
        },
      },
      {
        name: 'a check with its answer lost: told, pressed again it checks; the QR still pending',
        run: async () => {
          const { panel, bill, payment } = await paynestQr();
          await lose('POST', '/api/v1/gateway-payments/:id/check');
          await panel.getByRole('button', { name: 'Check payment status' }).click();
          await panel.getByText(CHECK_TOLD).waitFor();
          await panel.page().waitForTimeout(750);
          await panel.getByRole('button', { name: 'Check payment status' }).click();
          await eventually(() => panel.getByText(CHECK_TOLD).count(), (n) => n === 0);
          const now = await paymentNow(bill.id);
          assert.deepEqual([now.id, now.status], [payment.id, 'pending']);
          assert.equal((await billOf('ord-7')).payments.length, 0);
        },
      },
      {
        name: 'a check cut on its way while Vikram cancels the QR: told, then the panel shows it gone; nothing paid',
        run: async () => {
          const { checkout, panel, bill, payment } = await paynestQr();
          await cutSlowly('POST', '/api/v1/gateway-payments/:id/check');
          await panel.getByRole('button', { name: 'Check payment status' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/gateway-payments/${payment.id}/cancel`, { expectedVersion: payment.version, reason: 'Cancelled at the other till' });
          await checkout.getByRole('button', { name: 'Show PayNest QR' }).waitFor();
          assert.equal((await paymentNow(bill.id)).status, 'cancelled');
          assert.equal((await billOf('ord-7')).payments.length, 0);
        },
      },
    ];
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        await c.run();
      });
    }
  });

  describe('the customer display’s “I have paid”', () => {
    const CHECKING = 'Thank you — the cashier is checking your payment.';
    /** T7's own UPI QR, made at the till, on the customer display. */
    async function displayWithQr() {
      const bill = await billOf('ord-7');
      const qr = await cashier.ok('POST', `/api/v1/bills/${bill.id}/upi`, {});
      const display = await station.newPage();
      pages.push(display);
      await display.goto(`${PAGE_ORIGIN}/#customer-display`);
      await display.getByRole('img', { name: 'UPI QR code' }).waitFor({ timeout: 60_000 });
      return { display, qr };
    }
    const upiNow = async (id: string) => ((await control(station.mainPc, 'GET', '/dev/upi-requests')) as { id: string; status: string; claimedVia: string | null }[]).find((q) => q.id === id)!;

    const cases: { name: string; run: () => Promise<void> }[] = [
      {
        name: '“I have paid” cut before it was made: the QR stays, with its button; pressed again with its answer lost: the next look shows it claimed',
        run: async () => {
          const { display, qr } = await displayWithQr();
          await cut('POST', '/api/v1/upi/display/:id/claim');
          await display.getByRole('button', { name: 'I have paid' }).click();
          await taken();
          await display.waitForTimeout(2500);
          assert.ok(await display.getByRole('button', { name: 'I have paid' }).isVisible());
          assert.equal(await display.getByText(CHECKING).count(), 0);
          assert.equal((await upiNow(qr.id)).status, 'waiting');
          await lose('POST', '/api/v1/upi/display/:id/claim');
          await display.getByRole('button', { name: 'I have paid' }).click();
          await display.getByText(CHECKING).waitFor();
          const now = await upiNow(qr.id);
          assert.deepEqual([now.status, now.claimedVia], ['claimed', 'customer_display']);
        },
      },
      {
        name: '“I have paid” cut on its way while the cashier marks it claimed: claimed is a state, shown as held',
        run: async () => {
          const { display, qr } = await displayWithQr();
          await cutSlowly('POST', '/api/v1/upi/display/:id/claim');
          await display.getByRole('button', { name: 'I have paid' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/upi/requests/${qr.id}/claim`, {});
          await display.getByText(CHECKING).waitFor();
          const now = await upiNow(qr.id);
          assert.deepEqual([now.status, now.claimedVia], ['claimed', 'counter']);
        },
      },
      {
        name: '“I have paid” cut on its way while Vikram cancels the QR: the display shows no QR, nothing claimed',
        run: async () => {
          const { display, qr } = await displayWithQr();
          await cutSlowly('POST', '/api/v1/upi/display/:id/claim');
          await display.getByRole('button', { name: 'I have paid' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/upi/requests/${qr.id}/cancel`, { expectedVersion: qr.version, reason: 'Paid in cash' });
          await display.getByRole('heading', { name: 'Welcome' }).waitFor();
          assert.equal(await display.getByText(CHECKING).count(), 0);
          assert.equal((await upiNow(qr.id)).status, 'cancelled');
        },
      },
    ];
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        await c.run();
      });
    }
  });

  describe('an app order rejected, its refund marked done', () => {
    const SAMOSAS = [{ menuItemId: 'it-samosa', quantity: 2 }];
    const shopNow = async (id: string) => ((await cashier.ok('GET', '/api/v1/shop/orders?scope=recent')) as { id: string; status: string }[]).find((o) => o.id === id)!;
    const refundsOf = async (number: number) => ((await cashier.ok('GET', '/api/v1/shop/refunds')) as { number: number }[]).filter((f) => f.number === number).length;
    /** A paid-online pickup from the app, open in its reject dialog on the Takeaway tab. */
    async function rejectDialog(customerName: string) {
      const shop = await control(station.mainPc, 'POST', '/dev/shop-orders', { orderType: 'pickup', items: SAMOSAS, customerName, paidOnline: { providerLabel: 'PhonePe' } });
      const page = await harness({ screen: 'outside', tab: 'takeaway' });
      await page.getByRole('button', { name: `Food Delivery App order ${shop.number}: check and accept` }).click({ timeout: 60_000 });
      await page.getByRole('dialog', { name: `Food Delivery App order #${shop.number}` }).getByRole('button', { name: 'Reject' }).click();
      const dialog = page.getByRole('dialog', { name: `Reject order #${shop.number}` });
      await dialog.getByLabel(/Reason/).fill('out of samosas');
      return { shop, page, dialog };
    }
    /** A paid-online pickup Vikram rejected: its refund card on the Takeaway tab, open. */
    async function refundDialog(customerName: string) {
      const shop = await control(station.mainPc, 'POST', '/dev/shop-orders', { orderType: 'pickup', items: SAMOSAS, customerName, paidOnline: { providerLabel: 'PhonePe' } });
      await vikram.ok('POST', `/api/v1/shop/orders/${shop.id}/reject`, { reason: 'out of samosas' });
      const refund = ((await cashier.ok('GET', '/api/v1/shop/refunds')) as { id: string; number: number }[]).find((f) => f.number === shop.number)!;
      const page = await harness({ screen: 'outside', tab: 'takeaway' });
      const card = page.getByRole('button', { name: new RegExp(`^Refund due for order ${shop.number}:`) });
      await card.click({ timeout: 60_000 });
      const dialog = page.getByRole('dialog', { name: `Refund for order #${shop.number}` });
      await dialog.getByLabel('How you returned it (optional)').fill('sent back in PhonePe');
      return { shop, refund, page, card, dialog };
    }

    const cases: { name: string; run: () => Promise<void> }[] = [
      {
        name: 'an app order reject cut before it was made: the failure said, still waiting; pressed again with its answer lost: read back rejected, the dialog closes, one refund due',
        run: async () => {
          const { shop, page, dialog } = await rejectDialog('Cut Reject');
          await cut('POST', '/api/v1/shop/orders/:id/reject');
          await dialog.getByRole('button', { name: 'Reject order' }).click();
          await dialog.getByText(UNREACHABLE).waitFor();
          assert.equal((await shopNow(shop.id)).status, 'received');
          assert.equal(await refundsOf(shop.number), 0);
          await page.waitForTimeout(750);
          await lose('POST', '/api/v1/shop/orders/:id/reject');
          await dialog.getByRole('button', { name: 'Reject order' }).click();
          await dialog.waitFor({ state: 'detached' });
          await page.getByRole('button', { name: new RegExp(`^Refund due for order ${shop.number}:`) }).waitFor();
          assert.equal((await shopNow(shop.id)).status, 'rejected');
          assert.equal(await refundsOf(shop.number), 1);
        },
      },
      {
        name: 'an app order reject cut on its way while Vikram rejects it too: shown rejected, one refund due',
        run: async () => {
          const { shop, dialog } = await rejectDialog('Both Reject');
          await cutSlowly('POST', '/api/v1/shop/orders/:id/reject');
          await dialog.getByRole('button', { name: 'Reject order' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/shop/orders/${shop.id}/reject`, { reason: 'closing early' });
          await dialog.waitFor({ state: 'detached' });
          assert.equal((await shopNow(shop.id)).status, 'rejected');
          assert.equal(await refundsOf(shop.number), 1, 'one refund');
        },
      },
      {
        name: 'an app order reject cut on its way while Vikram accepts it: the failure stays said, the order accepted, no refund',
        run: async () => {
          const { shop, page } = await rejectDialog('Accepted Meanwhile');
          await cutSlowly('POST', '/api/v1/shop/orders/:id/reject');
          await page.getByRole('dialog', { name: `Reject order #${shop.number}` }).getByRole('button', { name: 'Reject order' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/shop/orders/${shop.id}/accept`, {});
          await page.getByText(UNREACHABLE).first().waitFor();
          assert.equal((await shopNow(shop.id)).status, 'accepted');
          assert.equal(await refundsOf(shop.number), 0);
        },
      },
      {
        name: 'a refund done cut before it was made: the failure said, still due; pressed again with its answer lost: read back no longer due, the card goes',
        run: async () => {
          const { shop, page, card, dialog } = await refundDialog('Cut Refund');
          await cut('POST', '/api/v1/shop/refunds/:id/done');
          await dialog.getByRole('button', { name: 'Refunded' }).click();
          await dialog.getByText(UNREACHABLE).waitFor();
          assert.equal(await refundsOf(shop.number), 1);
          await page.waitForTimeout(750);
          await lose('POST', '/api/v1/shop/refunds/:id/done');
          await dialog.getByRole('button', { name: 'Refunded' }).click();
          await card.waitFor({ state: 'detached' });
          assert.equal(await dialog.count(), 0);
          assert.equal(await refundsOf(shop.number), 0);
        },
      },
      {
        name: 'a refund done cut on its way while Vikram marks it done: shown done, no longer due',
        run: async () => {
          const { shop, refund, card } = await refundDialog('Both Refund');
          await cutSlowly('POST', '/api/v1/shop/refunds/:id/done');
          await card.page().getByRole('dialog', { name: `Refund for order #${shop.number}` }).getByRole('button', { name: 'Refunded' }).click();
          await taken();
          await vikram.ok('POST', `/api/v1/shop/refunds/${refund.id}/done`, { note: 'cash at the counter' });
          await card.waitFor({ state: 'detached' });
          assert.equal(await card.page().getByText(UNREACHABLE).count(), 0);
          assert.equal(await refundsOf(shop.number), 0);
        },
      },
    ];
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        await c.run();
      });
    }
  });
});
