import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openHarness, pairedStation } from '../lib/station.ts';

// The tables grid, the new-order dialog with its customers, delivery persons
// and platforms, and the Orders page, in Chromium through the real relay and
// the development main PC (the harness page stands in for the layouts).

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;

interface Draw {
  answered: number;
  committed: number;
  painted: number;
  tables: number;
}

describe('tables, new orders and the Orders page', () => {
  const station = pairedStation();
  let page: Page;
  let staff: StaffApi;
  /** The main PC's interface through the relay, as a second till would use it. */
  const api = (method: string, path: string, body?: unknown) => staff.ok(method, path, body);
  const openOrders = async (): Promise<any[]> => api('GET', '/api/v1/orders');

  async function reset(seed: 'demo' | 'large') {
    await station.reset({ seed });
    staff = await staffApi('priya');
  }
  async function show(query: Record<string, string> = {}) {
    await openHarness(page, { screen: 'tables', signin: 'priya:priya-pass', ...query });
    await page.locator('.tcard').first().waitFor({ timeout: 60_000 });
  }
  async function shoot(name: string, settle = async () => undefined) {
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await settle();
      await afterPageTimers(page, 250);
      await screenshot(page, `tables-${name}-${width}x${height}`);
    }
    await resizeTo(page, SIZES[0][0], SIZES[0][1]);
  }
  const card = (name: string): Locator => page.locator('.tcard', { has: page.locator('.tcard__name', { hasText: new RegExp(`^${name}$`) }) });
  const dialog = (name: string | RegExp) => page.getByRole('dialog', { name });
  const panel = () => page.getByRole('region', { name: 'Order and KOT' });
  const toPage = (name: 'Home' | 'Orders') => page.getByRole('navigation', { name: 'Pages' }).getByRole('button', { name }).click();

  before(async () => {
    if (station.pending) return;
    page = await station.newPage();
  });

  it('draws the demo restaurant’s tables by state; search and filters narrow them', async (t) => {
    if (station.skip(t)) return;
    await reset('demo');
    await show();
    const pill = (name: string) => card(name).locator('.tcard__pill').textContent();
    assert.deepEqual(
      await Promise.all(['T1', 'T2', 'T5', 'T7', 'T9', 'G3', 'T11'].map(pill)),
      ['Available', 'Preparing', 'Items not sent', 'Payment pending', 'Food ready', 'Bill requested', 'Reserved'],
    );
    assert.match((await card('T11').locator('.tcard__meta').textContent())!, /^\d{1,2}:\d\d\s?(am|pm|AM|PM) · Meera Pillai · 4 guests$/);
    assert.equal(await card('T2').getByRole('img').getAttribute('aria-label'), 'Kitchen: Preparing (step 2 of 4)');
    assert.equal(await card('T12').count(), 0, 'an inactive table');
    assert.equal(await card('Delivery #1011').locator('.tcard__meta').textContent().then((m) => m!.split(' · ')[0]), 'Swiggy');
    await shoot('grid-demo');

    const search = page.getByRole('searchbox', { name: 'Search tables' });
    await search.fill('#1008');
    await eventually(() => page.locator('.tcard__name').allTextContents(), (names) => names.join() === 'G3');
    await search.fill('');
    await page.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'Garden (non-AC)' }).click();
    await eventually(() => page.locator('.tcard__name').allTextContents(), (names) => names.length === 8 && names.every((n) => n.startsWith('G')));

    // The filter menu offers every floor; a box floor on the dine-in grid matches nothing.
    await page.getByRole('button', { name: /Filter tables/ }).click();
    const menu = page.getByRole('dialog', { name: 'Filter tables' });
    await menu.getByRole('radio', { name: 'PickUp counter' }).check();
    await page.getByText('Nothing matches. Clear the search or the filter to see every table.').waitFor();
    await menu.getByRole('radio', { name: 'Bill requested' }).check();
    await menu.getByRole('button', { name: 'Clear filters' }).click();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await page.getByRole('toolbar', { name: 'Table actions' }).getByRole('combobox', { name: 'Order State' }).selectOption({ label: 'Food ready' });
    await eventually(() => page.locator('.tcard__name').allTextContents(), (names) => names.join() === 'T9');
    await page.getByRole('toolbar', { name: 'Table actions' }).getByRole('combobox', { name: 'Order State' }).selectOption({ label: 'Order State' });
  });

  it('opens a dine-in order with guests, a takeaway for a saved customer, a delivery with a new customer and rider, and a platform order; the Orders page lists them', async (t) => {
    if (station.skip(t)) return;
    await reset('demo');
    await show();

    await card('T3').click();
    const dineIn = dialog('New dine-in order · T3');
    await dineIn.getByRole('button', { name: '4', exact: true }).click();
    await dineIn.getByRole('button', { name: 'Start order' }).click();
    await dineIn.waitFor({ state: 'detached' });
    await eventually(async () => (await openOrders()).find((o) => o.tableId === 't-hall-3'), (o) => o?.guests === 4);
    await eventually(() => card('T3').locator('.tcard__pill').textContent(), (text) => text === 'Occupied');

    await toPage('Orders');
    await page.getByRole('button', { name: 'New PickUp order' }).click();
    const takeaway = dialog('New takeaway order');
    await takeaway.getByLabel('Phone').fill('99000 11');
    await takeaway.getByRole('list', { name: 'Saved customers' }).getByRole('button', { name: /Rahul Verma/ }).click();
    await takeaway.getByText('Saved customer: Rahul Verma').waitFor();
    await takeaway.getByRole('button', { name: 'Start order' }).click();
    await takeaway.waitFor({ state: 'detached' });
    const rahul = await eventually(async () => (await openOrders()).filter((o) => o.customerId === 'cust-2'), (list) => list.length === 2);
    assert.deepEqual(rahul.map((o) => o.orderType), ['takeaway', 'takeaway']);

    await page.getByRole('button', { name: 'New Delivery order' }).click();
    const delivery = dialog('New delivery order');
    await delivery.getByRole('button', { name: 'Swiggy' }).waitFor();
    await delivery.getByLabel('Phone').fill('90000 12121');
    await delivery.getByLabel('Customer name').fill('Nikhil Rao');
    await delivery.getByLabel('Save to the customer book').check();
    await delivery.getByLabel('Customer type').selectOption({ label: 'Corporate' });
    await delivery.getByLabel('Delivery address').fill('12, 5th Main, HSR Layout');
    await delivery.getByLabel('Delivery person').selectOption({ label: 'Suresh · 98765 00022' });
    await shoot('new-delivery-order');
    await delivery.getByRole('button', { name: 'Start order' }).click();
    await delivery.waitFor({ state: 'detached' });
    const nikhil = await eventually(async () => (await openOrders()).find((o) => o.customerName === 'Nikhil Rao'), (o) => o !== undefined);
    assert.deepEqual(
      [nikhil.orderType, nikhil.customerId, nikhil.priceTypeId, nikhil.deliveryAddress, nikhil.deliveryPersonName],
      ['delivery', 'cust-7', 'pt-corporate', '12, 5th Main, HSR Layout', 'Suresh'],
    );
    // The new order is in the panel; a customer without credit pays the rider.
    const pay = panel().getByRole('radiogroup', { name: 'Payment collection' });
    assert.equal(await pay.getByRole('radio', { name: /Credit account/ }).isDisabled(), true);
    await pay.getByRole('radio', { name: /Delivery person collects/ }).click();
    await eventually(async () => (await api('GET', `/api/v1/orders/${nikhil.id}`)).deliveryPayment, (p) => p === 'rider');

    await page.getByRole('button', { name: 'New Delivery order' }).click();
    const swiggy = dialog('New delivery order');
    await swiggy.getByRole('button', { name: 'Swiggy' }).click();
    await swiggy.getByRole('button', { name: 'Start order' }).click();
    await swiggy.getByText('Enter the Swiggy order number.').waitFor();
    await swiggy.getByLabel('Swiggy order number').fill('7781234');
    await page.waitForTimeout(800); // a second press within 700 ms counts as a double click
    await swiggy.getByRole('button', { name: 'Start order' }).click();
    await swiggy.waitFor({ state: 'detached' });
    const platform = await eventually(async () => (await openOrders()).find((o) => o.platformOrderNo === '7781234'), (o) => o !== undefined);
    assert.deepEqual([platform.source, platform.platformName, platform.customerName], ['swiggy', 'Swiggy', null]);

    const grid = page.getByRole('group', { name: 'Boxes and orders' });
    await eventually(() => grid.locator('.tcard__name').allTextContents(), (names) => names.includes(`Delivery #${nikhil.orderNumber}`) && names.includes(`Delivery #${platform.orderNumber}`));
    const names = await grid.locator('.tcard__name').allTextContents();
    // Orders on a box show as the box; the rest on their own.
    assert.ok(names.includes('P1') && !names.includes('Takeaway #1010'), names.join());
    await shoot('orders-page');
    await page.getByRole('group', { name: 'Order type' }).getByRole('button', { name: 'Delivery' }).click();
    await page.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'Running' }).click();
    await eventually(() => grid.locator('.tcard__name').allTextContents(), (list) => !list.includes('D2') && list.includes('D1') && list.every((n) => !n.startsWith('P')));
  });

  it('attaches a customer to a running order, loading it again after a refusal for a stale version', async (t) => {
    if (station.skip(t)) return;
    await reset('demo');
    await show();
    await card('T2').click();
    await panel().getByText('#1004').waitFor();
    // Another till changes the order meanwhile.
    const ord4 = await api('GET', '/api/v1/orders/ord-4');
    await api('PATCH', '/api/v1/orders/ord-4', { expectedVersion: ord4.version, guests: 3 });

    const pick = async () => {
      await page.getByRole('toolbar', { name: 'Table actions' }).getByRole('button', { name: 'Add Customer' }).click();
      const chooser = dialog('Choose customer');
      await chooser.getByRole('searchbox', { name: 'Search customers' }).fill('kavya');
      await chooser.getByRole('button', { name: /Kavya Menon/ }).click();
      await chooser.waitFor({ state: 'detached' });
    };
    await pick();
    await panel().getByText('This order was changed on another screen. It has been loaded again; check it and try again.').waitFor();
    await pick();
    await eventually(async () => (await api('GET', '/api/v1/orders/ord-4')).customerId, (id) => id === 'cust-1');
  });

  it('a lost answer on "Start order" still gives one order', async (t) => {
    if (station.skip(t)) return;
    await reset('demo');
    await show({ type: 'takeaway' });
    // Every answer is lost until the line comes back (the relay's own retries too; they change nothing).
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders', method: 'POST', loseAnswer: true, times: 0 });
    await card('P2').click();
    const box = dialog('New takeaway order · P2');
    await box.getByLabel('Customer name').fill('Asha');
    await box.getByRole('button', { name: 'Start order' }).click();
    // The press and its own repeat got no answer: the order may have been made, and it is said.
    await box.getByRole('alert').filter({ hasText: /^No answer came back, also when it was sent again: the order may have been made\./ }).waitFor({ timeout: 60_000 });
    assert.equal((await openOrders()).filter((o) => o.tableId === 't-pickup-2').length, 1, 'made, though the answer was lost');
    await control(station.mainPc, 'DELETE', '/dev/faults');
    // A second press within 700 ms would count as a double click.
    await page.waitForTimeout(800);
    await box.getByRole('button', { name: 'Start order' }).click();
    await box.waitFor({ state: 'detached' });
    const onP2 = (await openOrders()).filter((o) => o.tableId === 't-pickup-2');
    assert.equal(onP2.length, 1);
    assert.equal(onP2[0].customerName, 'Asha');
    await eventually(() => panel().locator('.order-card__number').textContent(), (n) => n === `#${onP2[0].orderNumber}`);
  });

  it('draws the large restaurant’s 60 tables, and a reload draws them again quickly', async (t) => {
    if (station.skip(t)) return;
    await reset('large');
    await show();
    assert.equal(await page.getByRole('group', { name: 'Tables' }).locator('.tcard').count() >= 60, true);
    await shoot('grid-large');
    const draws = async () => page.evaluate(() => window.__gridDraws);
    const before = (await draws()).length;
    for (let i = 0; i < 6; i += 1) {
      await page.evaluate(() => window.__reloadTables());
      await eventually(draws, (d) => d.length >= before + i + 1);
    }
    const timed = (await draws()).slice(before);
    const commit = timed.map((d: Draw) => d.committed - d.answered).sort((a, b) => a - b);
    const frame = timed.map((d: Draw) => d.painted - d.answered).sort((a, b) => a - b);
    const median = (list: number[]) => list[Math.floor(list.length / 2)];
    console.log(`grid reload with ${timed[0].tables} tables and boxes: render to commit median ${median(commit).toFixed(1)} ms (max ${commit.at(-1)!.toFixed(1)}), to the next frame median ${median(frame).toFixed(1)} ms (max ${frame.at(-1)!.toFixed(1)})`);
    assert.ok(median(frame) < 250, `a reload took ${median(frame)} ms`);
  });
});

declare global {
  interface Window {
    __gridDraws: Draw[];
    __reloadTables: () => void;
  }
}
