import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { resizeTo, screenshot } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openHarness, pairedStation } from '../lib/station.ts';

// The checkout in Chromium through the real relay and the development main
// PC (demo restaurant): the order's bill made, paid and settled by cash, card,
// UPI and a sandbox gateway, with discount, service charge, void, shifts and
// a lost answer. Opened from the order panel of the harness's order screen.

declare global {
  interface Window {
    __qrRan?: number;
  }
}

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;
const START = '2026-12-14T07:30:00.000Z';

describe('checkout', () => {
  const station = pairedStation();
  let cashier: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset({ now: START, frozen: true });
    cashier = await staffApi('priya');
  });

  /** The harness's order screen on an order, in the Classic order panel, with the cashier root attributes. */
  let pages: Page[] = [];
  afterEach(async (t) => {
    // A failing test leaves a picture of where it stood.
    for (const page of pages) {
      if (!page.isClosed()) {
        await screenshot(page, `checkout-failed-${t.name.slice(0, 40).replace(/\W+/g, '-')}`).catch(() => undefined);
        await page.close();
      }
    }
    pages = [];
  });

  async function screen(orderId: string, { user = 'priya', theme = 'classic', live = true } = {}): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    if (process.env.E2E_DEBUG) page.on('request', (r) => r.method() === 'POST' && console.log('POST', r.url(), r.postData()));
    if (process.env.E2E_DEBUG) page.on('response', async (r) => r.request().method() === 'POST' && console.log('ANSWER', r.status(), r.url(), (await r.text().catch(() => '')).slice(0, 200)));
    // The page's clock starts where the main PC's stands, so QR countdowns read as they would.
    await page.clock.install({ time: new Date(START) });
    const query: Record<string, string> = { screen: 'order', order: orderId, signin: `${user}:${user}-pass`, look: 'classic', theme };
    if (!live) query.live = '0';
    await openHarness(page, query);
    await page.locator('.order-card__number').waitFor({ timeout: 60_000 });
    return page;
  }
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const receipt = (page: Page) => page.getByLabel(/^Receipt /);
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const method = (page: Page, name: string) => checkout(page).getByRole('radio', { name, exact: true });
  const billOf = async (orderId: string) => {
    const order = (await cashier.get(`/api/v1/orders/${orderId}`)).body;
    return (await cashier.get(`/api/v1/bills/${order.bill.id}`)).body;
  };
  /** The page drops a second press of the same button within 700 ms; a cashier's repeat comes later. */
  const pressAgain = async (button: Locator) => {
    await button.page().waitForTimeout(750);
    await button.click();
  };
  const tableOf = async (name: string) =>
    (await cashier.get('/api/v1/floors')).body.flatMap((f: { tables: { name: string }[] }) => f.tables).find((t: { name: string }) => t.name === name);

  async function shoot(page: Page, name: string, target: string, sizes: readonly (readonly [number, number])[] = SIZES) {
    for (const theme of ['classic', 'blue']) {
      await page.evaluate((t) => {
        if (t === 'blue') document.documentElement.setAttribute('data-cashier-theme', 'blue');
        else document.documentElement.removeAttribute('data-cashier-theme');
      }, theme);
      for (const [width, height] of sizes) {
        await resizeTo(page, width, height);
        await screenshot(page, `checkout-${name}-${theme}-${width}x${height}`, target);
      }
    }
    await page.evaluate(() => document.documentElement.removeAttribute('data-cashier-theme'));
    await resizeTo(page, SIZES[0][0], SIZES[0][1]);
  }

  it('bills a dine-in order at once and settles it in cash with change; the table becomes free', async (t) => {
    if (station.skip(t)) return;
    const page = await screen('ord-6');
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    await receipt(page).waitFor();
    const bill = await billOf('ord-6');
    assert.equal(bill.status, 'unpaid');
    assert.equal(await checkout(page).getByRole('heading').first().textContent(), `Bill ${bill.invoiceNumber}`);
    assert.equal(await pay(page).textContent(), `Pay ${money(bill.dueMinor)}`);
    await shoot(page, 'unpaid', '.dialog-backdrop');

    const chips = checkout(page).getByRole('group', { name: 'Quick cash' }).getByRole('button');
    const round = Math.ceil(bill.dueMinor / 50000) * 50000;
    await chips.filter({ hasText: money(round) }).first().click();
    assert.equal(await checkout(page).getByLabel('Cash received').inputValue(), (round / 100).toFixed(2));
    assert.equal(await checkout(page).locator('.pay-form__change').textContent(), `Change to return: ${money(round - bill.dueMinor)}`);
    await pay(page).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.equal(await checkout(page).locator('.settled__change').textContent(), `Return change: ${money(round - bill.dueMinor)}`);
    await checkout(page).getByText('received · table is free').waitFor();
    await shoot(page, 'settled', '.dialog-backdrop', SIZES.slice(0, 1));

    const paid = await billOf('ord-6');
    assert.deepEqual(
      paid.payments.map((p: { methodName: string; amountMinor: number; tenderedMinor: number }) => [p.methodName, p.amountMinor, p.tenderedMinor]),
      [['Cash', bill.dueMinor, round]],
    );
    assert.equal((await tableOf('T9')).openOrder, null, 'the table is free');
    await checkout(page).getByRole('button', { name: 'Done' }).click();
    await page.getByTestId('back').waitFor();
    await page.close();
  });

  it('adds a service charge, a discount a manager approves, then splits card and a verified UPI QR', async (t) => {
    if (station.skip(t)) return;
    const page = await screen('ord-7');
    // The QR markup is drawn as an image: make it hostile on the way in and watch that it runs nothing.
    await page.route('**/api/v1/bills/*/upi', async (route) => {
      const response = await route.fetch();
      const body = await response.json();
      if (body && typeof body.qrSvg === 'string') body.qrSvg = body.qrSvg.replace('<svg ', '<svg onload="window.__qrRan=1" ').replace('</svg>', '<script>window.__qrRan=2</script></svg>');
      await route.fulfill({ response, json: body });
    });
    await page.getByRole('button', { name: /^Take payment/ }).click();
    await receipt(page).waitFor();
    const form = checkout(page).getByRole('form', { name: 'Discount and service charge' });
    // Its icon keeps its 18 px beside the long text.
    const icon = await form.locator('.service-box svg').evaluate((el) => el.getBoundingClientRect().toJSON());
    assert.ok(icon.width >= 17.5 && icon.height >= 17.5, `the service charge icon is ${icon.width}×${icon.height}`);

    await form.getByRole('checkbox').check();
    await form.getByRole('button', { name: 'Apply' }).click();
    await form.getByRole('status').filter({ hasText: 'Amount due' }).waitFor();
    assert.ok((await billOf('ord-7')).serviceChargeMinor > 0);
    await receipt(page).getByText('Service charge').waitFor();

    await form.getByRole('radio', { name: 'Discount %' }).click();
    await form.getByLabel(/^Discount \(%\)/).fill('15');
    await pressAgain(form.getByRole('button', { name: 'Apply' }));
    await form.getByText('A manager needs to approve this (bills.discount_large).').waitFor();
    await form.getByLabel(/Manager username/).fill('vikram');
    await form.getByLabel(/Manager PIN/).fill('24680');
    await screenshot(page, 'checkout-discount-approval', 'form.discount-form');
    await pressAgain(form.getByRole('button', { name: 'Apply' }));
    await form.getByRole('status').filter({ hasText: /^Discount of ₹/ }).waitFor();
    const discounted = await billOf('ord-7');
    assert.equal(discounted.discountMinor, Math.round(discounted.subtotalMinor * 0.15));
    assert.ok(discounted.serviceChargeMinor > 0, 'the service charge stays');

    await method(page, 'Card').click();
    await checkout(page).getByLabel('Amount', { exact: true }).fill('500');
    await checkout(page).getByLabel('Card last 4 / ref (optional)').fill('4242');
    await pay(page).click();
    await checkout(page).getByText('Still due').waitFor();

    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
    await checkout(page).getByRole('button', { name: 'Show UPI QR' }).click();
    const qr = checkout(page).getByRole('region', { name: 'UPI QR' }).getByRole('img', { name: 'UPI QR code' });
    await qr.waitFor();
    // The page's clock runs on from the main PC's moment, so the countdown is under the QR's 5 minutes and falls.
    const left = await countdownOf(checkout(page).locator('.qr-status'), 'Waiting for customer payment');
    assert.ok(left > 0 && left <= 300, `countdown ${left}`);
    await page.clock.runFor(2000);
    assert.ok((await countdownOf(checkout(page).locator('.qr-status'), 'Waiting for customer payment')) < left);
    assert.match((await qr.getAttribute('src')) ?? '', /^data:image\/svg\+xml/);
    assert.equal(await page.evaluate(() => window.__qrRan), undefined, 'nothing inside the QR markup ran');
    await receipt(page).getByText('Scan this QR code to pay with any UPI app:').waitFor();
    await shoot(page, 'upi-qr', '.dialog-backdrop');

    await checkout(page).getByRole('button', { name: 'Customer says paid' }).click();
    await checkout(page).getByText('Customer says paid — check the bank / UPI app').waitFor();
    await checkout(page).getByLabel('UTR / UPI transaction ID (optional)').fill('axis 4123 4567 8901');
    await checkout(page).getByRole('button', { name: 'Verify payment' }).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.equal(await page.evaluate(() => window.__qrRan), undefined);

    const paid = await billOf('ord-7');
    assert.equal(paid.status, 'paid');
    assert.deepEqual(
      paid.payments.map((p: { methodName: string; amountMinor: number; reference: string }) => [p.methodName, p.amountMinor, p.reference]),
      [
        ['Card', 50000, '4242'],
        ['UPI', discounted.totalMinor - 50000, 'AXIS412345678901'],
      ],
    );
    await page.close();
  });

  it('shows a gateway QR that counts down, keeps checking past its time, and settles when the sandbox confirms', async (t) => {
    if (station.skip(t)) return;
    const page = await screen('ord-7');
    await page.getByRole('button', { name: /^Take payment/ }).click();
    await receipt(page).waitFor();
    await method(page, 'UPI').click();
    assert.equal(await checkout(page).getByRole('radio', { name: 'PayNest' }).getAttribute('aria-checked'), 'true', 'the routed gateway comes first');
    await checkout(page).getByRole('button', { name: 'Show PayNest QR' }).click();
    await checkout(page).getByRole('img', { name: 'PayNest QR code' }).waitFor();
    await checkout(page).getByText(/^PayNest · SANDBOX TEST · Ref paynest_order_/).waitFor();
    const status = checkout(page).locator('.qr-status');
    const left = await countdownOf(status, 'Waiting for the customer to pay');
    assert.ok(left > 0 && left <= 600, `countdown ${left}`);

    await control(station.mainPc, 'POST', '/dev/clock', { advanceMs: 11 * 60_000, frozen: true });
    await page.clock.fastForward('11:00');
    await checkout(page).getByText('Waiting for the customer to pay · QR time is over — still checking').waitFor();

    const bill = await billOf('ord-7');
    const payment = (await cashier.get(`/api/v1/bills/${bill.id}/gateway-payment`)).body;
    await control(station.mainPc, 'POST', `/dev/gateway-payments/${payment.id}`, { status: 'success' });
    await page.clock.runFor(3500);
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    const paid = await billOf('ord-7');
    assert.equal(paid.payments.length, 1, 'polls that saw the success recorded one payment');
    assert.match(paid.payments[0].reference, /^BNK/);
    await page.close();
  });

  it('makes the bill of an order with a dish on hold through its form, and voids it with a manager', async (t) => {
    if (station.skip(t)) return;
    const page = await screen('ord-9');
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    const held = checkout(page).getByRole('note');
    assert.equal(await held.textContent(), 'Not taken, on hold: 5 × Gulab Jamun (2 pcs). It is taken off the order when the bill is made.');
    await checkout(page).getByRole('button', { name: 'Make bill' }).click();
    await receipt(page).waitFor();
    const bill = await billOf('ord-9');
    assert.ok(!bill.lines.some((l: { itemName: string }) => l.itemName.startsWith('Gulab Jamun')));

    await checkout(page).getByRole('button', { name: 'Void bill' }).click();
    const dialog = page.getByRole('dialog', { name: `Void bill ${bill.invoiceNumber}` });
    await dialog.getByLabel(/^Reason/).fill('Guest added dessert');
    await dialog.getByLabel(/Manager username/).fill('vikram');
    await dialog.getByLabel(/Manager PIN/).fill('24680');
    await dialog.getByRole('button', { name: 'Void bill' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    assert.equal((await cashier.get(`/api/v1/bills/${bill.id}`)).body.status, 'void');
    assert.equal((await cashier.get('/api/v1/orders/ord-9')).body.bill, null);
    await page.close();
  });

  it('saves a delivery order on its credit customer’s account', async (t) => {
    if (station.skip(t)) return;
    const before = (await cashier.get('/api/v1/customers/cust-3')).body.customer.balanceMinor;
    const page = await screen('ord-12');
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    await receipt(page).waitFor();
    assert.equal(await method(page, 'Customer credit').getAttribute('aria-checked'), 'true', 'a credit customer’s delivery starts on credit');
    await checkout(page).getByRole('region', { name: 'Credit account' }).getByText('Sneha Iyer').waitFor();
    await checkout(page).getByRole('button', { name: 'Save credit' }).click();
    await checkout(page).getByRole('heading', { name: 'Credit saved' }).waitFor();
    await checkout(page).getByText("saved on Sneha Iyer's credit account · table is free").waitFor();
    const bill = await billOf('ord-12');
    assert.equal((await cashier.get('/api/v1/customers/cust-3')).body.customer.balanceMinor, before + bill.totalMinor);
    await page.close();
  });

  it('asks a cashier without a shift to open one, and a payment whose answers were lost, repeated on a press, is recorded once', async (t) => {
    if (station.skip(t)) return;
    // No change notices: with them the checkout shows the recorded payment by itself.
    const page = await screen('ord-7', { user: 'vikram', live: false });
    await page.getByRole('button', { name: /^Take payment/ }).click();
    await checkout(page).getByRole('heading', { name: 'Open your shift first' }).waitFor();
    await checkout(page).getByLabel(/^Opening cash/).fill('2000');
    await checkout(page).getByRole('button', { name: 'Open shift' }).click();
    await pay(page).waitFor();

    await method(page, 'Card').click();
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/bills/:id/payments', loseAnswer: true, times: 0 });
    await pay(page).click();
    // Its repeat made by itself gets no answer either: said so, with the press that repeats it.
    await checkout(page).getByRole('alert').filter({ hasText: 'also when it was sent again' }).waitFor();
    await control(station.mainPc, 'DELETE', '/dev/faults');
    await pressAgain(checkout(page).getByRole('button', { name: 'Send the same payment again' }));
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    const paid = await billOf('ord-7');
    assert.deepEqual(
      paid.payments.map((p: { methodName: string }) => p.methodName),
      ['Card'],
      'the repeat carried the same request id: one payment',
    );
    await page.close();
  });
});

/** Seconds left in a status line "<label> · m:ss". */
async function countdownOf(status: Locator, label: string): Promise<number> {
  const text = (await status.textContent()) ?? '';
  const match = new RegExp(`^${label} · (\\d+):(\\d\\d)$`).exec(text);
  assert.ok(match, `no countdown in "${text}"`);
  return Number(match[1]) * 60 + Number(match[2]);
}

const money = (minor: number) => new Intl.NumberFormat('en-IN', { style: 'currency', currency: 'INR', minimumFractionDigits: 2 }).format(minor / 100);
