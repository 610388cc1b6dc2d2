import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { afterEach, beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { escapeClosesTheGuestsList } from '../lib/escape.ts';
import { boxOf, cutTexts, overlaps, reachable } from '../lib/measure.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, pairedStation, signIn } from '../lib/station.ts';

// The Classic theme of Cashier Control through the real relay and the
// development main PC (loopback only, in this file's network namespace):
// its tabs, the order screen, empty orders left by a tap, the table
// operations, the people rows and a second station's changes.

const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
const tableCard = (page: Page, name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
const panelTitle = (page: Page, title: string) => page.locator('.order-card__title', { hasText: new RegExp(`^${title}$`) });
const orderOf = async (api: StaffApi, id: string) => (await api.get(`/api/v1/orders/${id}`)).body;
const openOrderOn = async (api: StaffApi, tableId: string) => {
  const floors = (await api.get('/api/v1/floors?kind=all')).body as { tables: { id: string; openOrder: { id: string } | null }[] }[];
  return floors.flatMap((f) => f.tables).find((t) => t.id === tableId)?.openOrder ?? null;
};

async function setTheme(page: Page, name: 'Tavolen Modern' | 'Tavolen Classic') {
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('radio', { name }).check();
  await page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'Close' }).click();
}

describe('the Classic layout', () => {
  const station = pairedStation();
  let page: Page;
  let cashier: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    await page?.context().close();
    page = await station.newPage();
    await openCashierControl(page, 'u-cashier', 'classic');
  });

  afterEach(async (t) => {
    if (page && !station.pending) await screenshot(page, `classic-last-${t.name.slice(0, 24).replace(/\W+/g, '-')}`);
  });

  it('shows every tab; a tap opens a table, an empty order is released and one with items stays', async (t) => {
    if (station.skip(t)) return;
    await tab(page, 'Dine-in').waitFor({ timeout: 60_000 });
    for (const name of ['Dine-in', 'Takeaway', 'Delivery', 'Bills', 'Reservations']) assert.equal(await tab(page, name).count(), 1, name);
    await tableCard(page, 'T1').waitFor({ timeout: 60_000 });
    await shootAtBothSizes(page, 'classic-dine-in');
    await tab(page, 'Takeaway').click();
    await page.getByRole('heading', { name: 'Takeaway orders' }).waitFor();
    await shootAtBothSizes(page, 'classic-takeaway');
    const running = page.getByRole('button', { name: 'Running' });
    await running.click();
    await tab(page, 'Delivery').click();
    await page.getByRole('heading', { name: 'Delivery orders' }).waitFor();
    assert.equal(await running.getAttribute('aria-pressed'), 'false', 'each tab has its own toggle');
    await shootAtBothSizes(page, 'classic-delivery');
    await tab(page, 'Takeaway').click();
    assert.equal(await running.getAttribute('aria-pressed'), 'true', 'the toggle stays while the layout does');
    await tab(page, 'Delivery').click();
    const loaded = () => page.getByText('Loading…').waitFor({ state: 'hidden', timeout: 60_000 });
    await tab(page, 'Bills').click();
    await page.getByText(/^\d+ bills? · /).waitFor({ timeout: 60_000 });
    await loaded();
    await shootAtBothSizes(page, 'classic-bills');
    await tab(page, 'Reservations').click();
    await page.getByRole('button', { name: 'New reservation' }).waitFor({ timeout: 60_000 });
    await loaded();
    await shootAtBothSizes(page, 'classic-reservations');
    if ((await tab(page, 'QR Orders').count()) > 0) {
      await tab(page, 'QR Orders').click();
      await shootAtBothSizes(page, 'classic-qr-orders');
    }
    await tab(page, 'Dine-in').click();

    // A free table opens at once; the rate strip stands where the filters would.
    await tableCard(page, 'T3').click();
    await page.getByRole('button', { name: 'Tables' }).waitFor({ timeout: 60_000 });
    await page.getByRole('group', { name: 'Customer type' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Filters' }).count(), 0);
    const tapped = await eventually(() => openOrderOn(cashier, 't-hall-3'), (o) => o !== null);
    await shootAtBothSizes(page, 'classic-order-screen');
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => orderOf(cashier, tapped!.id), (o) => o.status === 'completed');
    await eventually(() => openOrderOn(cashier, 't-hall-3'), (o) => o === null);
    await tableCard(page, 'T3').filter({ hasText: 'Available' }).waitFor();

    // One that got a dish stays.
    await tableCard(page, 'T4').click();
    await page.getByRole('button', { name: 'Tables' }).waitFor({ timeout: 60_000 });
    await page.locator('.item-tile', { hasText: 'Butter Naan' }).click();
    const kept = await eventually(() => openOrderOn(cashier, 't-hall-4'), (o) => o !== null && (o as { itemCount?: number }).itemCount! > 0);
    await page.getByRole('button', { name: 'Tables' }).click();
    await tableCard(page, 'T4').waitFor();
    assert.equal((await orderOf(cashier, kept!.id)).status, 'open');
  });

  it('a tap whose answer was lost, or came slowly, leaves no empty order when Tables is pressed at once', async (t) => {
    if (station.skip(t)) return;
    await tableCard(page, 'T4').filter({ hasText: 'Available' }).waitFor({ timeout: 60_000 });
    const openOn = async (tableName: string) =>
      ((await cashier.get('/api/v1/orders')).body as { tableName: string | null; status: string }[]).filter((o) => o.tableName === tableName && o.status === 'open').length;
    // Two lost answers: the second comes within the relay's minute without a rescan.
    for (const [table, fault] of [
      ['T4', { loseAnswer: true }],
      ['T8', { loseAnswer: true }],
      ['T6', { delayMs: 1500 }],
    ] as const) {
      await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders', method: 'POST', ...fault });
      await tableCard(page, table).click();
      await panelTitle(page, `Table ${table}`).waitFor({ timeout: 60_000 });
      await page.getByRole('button', { name: 'Tables' }).click();
      // The release follows the press at once: seconds, not the next poll.
      const left = await eventually(() => openOn(table), (n) => n === 0, 10_000).catch(() => -1);
      assert.equal(left, 0, `an empty order stays on ${table} (${JSON.stringify(fault)})`);
      await tableCard(page, table).filter({ hasText: 'Available' }).waitFor({ timeout: 60_000 });
    }
  });

  it('a tapped order left empty: its release with the answer lost is made once; cut on its way while Vikram adds a dish, the order stays open with his dish', async (t) => {
    if (station.skip(t)) return;
    const vikram = await staffApi('vikram');
    const fault = (body: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders/:id/complete', method: 'POST', times: 1, ...body });
    const faultsLeft = async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[]).length;
    const completes = (id: string) => {
      let n = 0;
      page.on('request', (r) => void (r.method() === 'POST' && r.url().endsWith(`/api/v1/orders/${id}/complete`) && (n += 1)));
      return () => n;
    };

    // Made, its answer lost: the order is completed once, and no failure stays.
    await tableCard(page, 'T4').filter({ hasText: 'Available' }).click({ timeout: 60_000 });
    await panelTitle(page, 'Table T4').waitFor({ timeout: 60_000 });
    const four = await eventually(() => openOrderOn(cashier, 't-hall-4'), (o) => o !== null);
    await fault({ loseAnswer: true });
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => orderOf(cashier, four!.id), (o) => o.status === 'completed');
    await eventually(faultsLeft, (n) => n === 0);
    await tableCard(page, 'T4').filter({ hasText: 'Available' }).waitFor({ timeout: 60_000 });

    // Held, then cut before it was made, while Vikram puts a dish on the order: it stays his.
    await tableCard(page, 'T8').filter({ hasText: 'Available' }).click({ timeout: 60_000 });
    await panelTitle(page, 'Table T8').waitFor({ timeout: 60_000 });
    const eight = await eventually(() => openOrderOn(cashier, 't-hall-8'), (o) => o !== null);
    const sent = completes(eight!.id);
    await fault({ drop: true, delayMs: 3000 });
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => sent(), (n) => n >= 1);
    const held = (await orderOf(vikram, eight!.id)) as { version: number };
    await vikram.ok('POST', `/api/v1/orders/${eight!.id}/items`, { expectedVersion: held.version, requestId: randomUUID(), items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    await eventually(faultsLeft, (n) => n === 0);
    // The next back reads the order first: with a dish on it, it is not released.
    await tableCard(page, 'T6').filter({ hasText: 'Available' }).click({ timeout: 60_000 });
    await panelTitle(page, 'Table T6').waitFor({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => openOrderOn(cashier, 't-hall-6'), (o) => o === null);
    await afterPageTimers(page, 1000);
    const after = (await orderOf(cashier, eight!.id)) as { status: string; items: { itemName: string; status: string }[] };
    assert.equal(after.status, 'open', 'an order with Vikram’s dish was never released');
    assert.deepEqual(after.items.filter((l) => l.status !== 'cancelled').map((l) => l.itemName), ['Dal Makhani']);
    await tableCard(page, 'T8').filter({ hasNotText: 'Available' }).waitFor({ timeout: 60_000 });
  });

  it('keeps a tapped order through a theme switch, tries a failed release again, releases on sign-out and after a closed window; counts guests', async (t) => {
    if (station.skip(t)) return;
    await tableCard(page, 'T6').click({ timeout: 60_000 });
    await panelTitle(page, 'Table T6').waitFor({ timeout: 60_000 });
    const six = await eventually(() => openOrderOn(cashier, 't-hall-6'), (o) => o !== null);
    const guests = page.getByRole('textbox', { name: 'Guests' });
    await guests.fill('5');
    await guests.press('Enter');
    await eventually(() => orderOf(cashier, six!.id), (o) => o.guests === 5);

    await setTheme(page, 'Tavolen Modern');
    await setTheme(page, 'Tavolen Classic');
    await panelTitle(page, 'Table T6').waitFor({ timeout: 60_000 });
    assert.equal(await page.getByRole('textbox', { name: 'Guests' }).inputValue(), '5');

    // The release fails once: the order stays, and goes with the next one left.
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders/:id/complete', status: 503, code: 'MAIN_PC_BUSY', message: 'Busy.' });
    const refused = page.waitForResponse((r) => r.url().endsWith(`/api/v1/orders/${six!.id}/complete`));
    await page.getByRole('button', { name: 'Tables' }).click();
    await tableCard(page, 'T8').waitFor();
    assert.equal((await refused).status(), 503);
    assert.equal((await orderOf(cashier, six!.id)).status, 'open');
    await tableCard(page, 'T8').click();
    await panelTitle(page, 'Table T8').waitFor({ timeout: 60_000 });
    const eight = await eventually(() => openOrderOn(cashier, 't-hall-8'), (o) => o !== null);
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => orderOf(cashier, six!.id), (o) => o.status === 'completed');
    await eventually(() => orderOf(cashier, eight!.id), (o) => o.status === 'completed');

    // Signing out with a tapped order open releases it.
    await tableCard(page, 'T10').click();
    await panelTitle(page, 'Table T10').waitFor({ timeout: 60_000 });
    const ten = await eventually(() => openOrderOn(cashier, 't-hall-10'), (o) => o !== null);
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    assert.equal((await orderOf(cashier, ten!.id)).status, 'completed');

    // A window closed with a tapped order open: the next opening releases it.
    await signIn(page, 'u-cashier');
    await tableCard(page, 'T3').click({ timeout: 60_000 });
    await panelTitle(page, 'Table T3').waitFor({ timeout: 60_000 });
    const three = await eventually(() => openOrderOn(cashier, 't-hall-3'), (o) => o !== null);
    const context = page.context();
    await page.close();
    page = await context.newPage();
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn(page, 'u-cashier');
    await eventually(() => orderOf(cashier, three!.id), (o) => o.status === 'completed');
  });

  it('switches a takeaway order to delivery with an approved charge and back; a platform order shows the filters', async (t) => {
    if (station.skip(t)) return;
    const made = await openOrder(cashier, { orderType: 'takeaway', customerName: 'Meera Pillai', customerPhone: '9876543215', items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    await tab(page, 'Takeaway').click();
    await page.getByRole('group', { name: 'Takeaway boxes' }).getByRole('button', { name: new RegExp(`#${made.orderNumber}`) }).click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Switch Order Type' }).click({ timeout: 60_000 });
    const dialog = page.getByRole('dialog', { name: `Switch order #${made.orderNumber} to Delivery` });
    await dialog.getByLabel('Delivery address').fill('12 Lake Road, Indiranagar');
    await dialog.getByLabel('Delivery charge').fill('400');
    await dialog.getByText('That charge is too large.').waitFor();
    await dialog.getByLabel('Delivery charge').fill('120');
    await dialog.getByRole('region', { name: 'What changes' }).waitFor({ timeout: 60_000 });
    await dialog.getByText('The delivery charge needs a manager\u2019s approval too.').or(dialog.getByText("The delivery charge needs a manager's approval too.")).waitFor();
    await dialog.locator('#switch-fee-approval-approver').fill('vikram');
    await dialog.locator('#switch-fee-approval-pin').fill('24680');
    await shootAtBothSizes(page, 'classic-switch-type');
    await dialog.getByRole('button', { name: 'Switch to Delivery' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 60_000 });
    const delivered = await orderOf(cashier, made.id);
    assert.deepEqual([delivered.orderType, delivered.deliveryAddress], ['delivery', '12 Lake Road, Indiranagar']);
    await page.locator('.order-card__title', { hasText: /^Delivery/ }).waitFor({ timeout: 60_000 });
    await shootAtBothSizes(page, 'classic-delivery-order');

    await page.getByRole('button', { name: 'Switch Order Type' }).click();
    const back = page.getByRole('dialog', { name: `Switch order #${made.orderNumber} to Takeaway` });
    await back.getByRole('region', { name: 'What changes' }).waitFor({ timeout: 60_000 });
    await back.getByRole('button', { name: 'Switch to Takeaway' }).click();
    await back.waitFor({ state: 'detached', timeout: 60_000 });
    assert.equal((await orderOf(cashier, made.id)).orderType, 'takeaway');

    // Swiggy's order takes no rate: the food filters stand in the bar.
    await page.getByRole('button', { name: 'Tables' }).click();
    await tab(page, 'Delivery').click();
    await page.getByRole('group', { name: 'Delivery boxes' }).getByRole('button', { name: /#1011/ }).click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Filters' }).click({ timeout: 60_000 });
    assert.equal(await page.getByRole('group', { name: 'Customer type' }).count(), 0);
    await page.getByRole('group', { name: 'Food type' }).getByRole('button', { name: 'Veg', exact: true }).click();
    await page.getByLabel('Hide what is sold out').check();
    await page.getByText('2 on').waitFor();
    await shootAtBothSizes(page, 'classic-filters');
    await page.keyboard.press('Escape');
  });

  it('merges two tables, takes them apart, merges again and bills them together; shares a table', async (t) => {
    if (station.skip(t)) return;
    await tableCard(page, 'T2').click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Merge Table' }).click({ timeout: 60_000 });
    const merge = page.getByRole('dialog', { name: 'Merge Tables' });
    await merge.getByText('Tick two or more tables.').waitFor();
    await merge.getByRole('checkbox', { name: 'Select T9' }).check({ timeout: 60_000 });
    await merge.getByText(/^T2 \+ T9 · /).waitFor();
    await shootAtBothSizes(page, 'classic-merge');
    await merge.getByRole('button', { name: 'Merge tables' }).click();
    await page.getByRole('button', { name: 'Unmerge' }).click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Merge Table' }).click({ timeout: 60_000 });
    await merge.getByRole('checkbox', { name: 'Select T9' }).check({ timeout: 60_000 });
    await merge.getByRole('button', { name: 'Merge tables' }).click();
    const unmerge = page.getByRole('button', { name: 'Unmerge' });
    await unmerge.waitFor({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Bill & pay' }).click();
    await page.locator('.checkout').waitFor({ timeout: 60_000 });
    const two = await orderOf(cashier, 'ord-4');
    const nine = await orderOf(cashier, 'ord-6');
    assert.ok(two.bill && nine.bill && two.bill.id === nine.bill.id, 'one bill for both tables');
    await page.keyboard.press('Escape');
    await page.locator('.checkout').waitFor({ state: 'detached' });
    await eventually(() => unmerge.isDisabled(), (d) => d);
    assert.match((await unmerge.getAttribute('title')) ?? '', /^The merged tables have one bill/);
    await shootAtBothSizes(page, 'classic-merged-billed');

    // A big table takes a second party on a table of its own.
    await page.getByRole('button', { name: 'Tables' }).click();
    await tableCard(page, 'T5').click();
    await page.getByRole('button', { name: 'Share Table' }).click({ timeout: 60_000 });
    const share = page.getByRole('dialog', { name: 'Share Table' });
    await share.getByText('New table:').waitFor();
    await shootAtBothSizes(page, 'classic-share');
    await share.getByRole('button', { name: 'OK' }).click();
    await panelTitle(page, 'Table T5 A').waitFor({ timeout: 60_000 });
    const floors = (await cashier.get('/api/v1/floors?kind=all')).body as { tables: { name: string; openOrder: { id: string } | null }[] }[];
    const party = floors.flatMap((f) => f.tables).find((tb) => tb.name === 'T5 A')?.openOrder;
    assert.ok(party, 'the second party has its order on T5 A');
    // Left empty, its order is released and the shared table goes with it.
    await page.getByRole('button', { name: 'Tables' }).click();
    await eventually(() => orderOf(cashier, party.id), (o) => o.status === 'completed');
    await tableCard(page, 'T6').waitFor();
    await tableCard(page, 'T5 A').waitFor({ state: 'detached' });
  });

  it('shows a second station\u2019s changes on the floor, says when a booking stayed booked and marks it seated on retry', async (t) => {
    if (station.skip(t)) return;
    await tableCard(page, 'G1').filter({ hasText: 'Available' }).waitFor({ timeout: 60_000 });
    const arjun = await staffApi('arjun');
    await openOrder(arjun, { orderType: 'dine_in', tableId: 't-garden-1', guests: 3, items: [{ menuItemId: 'it-dal-makhani', quantity: 2 }] });
    await tableCard(page, 'G1').filter({ hasText: '#' }).waitFor({ timeout: 60_000 });
    await arjun.post('/api/v1/orders/ord-5/items', { requestId: 'more-for-t5', expectedVersion: (await orderOf(arjun, 'ord-5')).version, items: [{ menuItemId: 'it-dal-makhani', quantity: 1 }] });
    await tableCard(page, 'T5').locator('.tcard__count').filter({ hasText: '4' }).waitFor({ timeout: 60_000 });

    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/reservations/:id/status', status: 503, code: 'MAIN_PC_BUSY', message: 'Busy.' });
    await tableCard(page, 'T11').click();
    await page.getByRole('button', { name: /^Seat Meera Pillai/ }).click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Start order' }).click({ timeout: 60_000 });
    const alert = page.getByRole('alert').filter({ hasText: 'The booking could not be marked seated: Busy.' });
    await alert.waitFor({ timeout: 60_000 });
    await panelTitle(page, 'Table T11').waitFor();
    await shootAtBothSizes(page, 'classic-booking-not-seated');
    await alert.getByRole('button', { name: 'Try again' }).click();
    await alert.waitFor({ state: 'detached', timeout: 60_000 });
    const bookings = (await cashier.get('/api/v1/reservations')).body as { id: string; status: string }[];
    assert.equal(bookings.find((b) => b.id === 'res-1')?.status, 'seated');
  });

  it('the people row of the Classic look shows the customer chosen from the book', async (t) => {
    if (station.skip(t)) return;
    await tableCard(page, 'T5').click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Choose a saved customer' }).click({ timeout: 60_000 });
    const book = page.getByRole('dialog', { name: 'Choose customer' });
    await book.getByRole('button', { name: /Kavya Menon/ }).first().click({ timeout: 60_000 });
    await page.locator('.people__person').filter({ hasText: 'Kavya Menon' }).waitFor({ timeout: 60_000 });
    assert.equal((await orderOf(cashier, 'ord-5')).customerName, 'Kavya Menon');
    await shootAtBothSizes(page, 'classic-people-row');
  });

  it('the Modern look of the people rows: details typed before the order exists go with its first dish, then a save', async (t) => {
    if (station.skip(t)) return;
    await setTheme(page, 'Tavolen Modern');
    await page.getByRole('button', { name: /^T4\b/ }).click({ timeout: 60_000 });
    const region = page.getByRole('region', { name: 'Order and KOT' });
    await region.getByText('Table T4').waitFor();
    await region.getByLabel('Mobile').fill('9812345678');
    await region.getByLabel('Customer name').fill('Ravi Kumar');
    assert.equal(await openOrderOn(cashier, 't-hall-4'), null, 'nothing is sent before the first dish');
    await page.getByRole('button', { name: 'Butter Naan' }).click();
    const made = await eventually(() => openOrderOn(cashier, 't-hall-4'), (o) => o !== null);
    const first = await orderOf(cashier, made!.id);
    assert.deepEqual([first.customerName, first.customerPhone], ['Ravi Kumar', '9812345678']);
    await region.getByRole('button', { name: 'Change customer details' }).click({ timeout: 60_000 });
    await region.getByLabel('Customer name').fill('Ravi K.');
    await region.getByLabel('KOT note').fill('No onion');
    await region.getByRole('button', { name: 'Save customer details' }).click();
    await eventually(() => orderOf(cashier, made!.id), (o) => o.customerName === 'Ravi K.' && o.notes === 'No onion');
    await shootAtBothSizes(page, 'modern-people-rows');
  });

  it('the on-screen keyboard opened from Search leaves Guests and Send to kitchen to reach; on touch its keys are a finger high', async (t) => {
    if (station.skip(t)) return;
    const kitchen = await staffApi('ravi');
    const ticketsOf = async (orderNumber: number) =>
      ((await kitchen.get('/api/v1/kitchen/tickets')).body as { orderNumber: number }[]).filter((k) => k.orderNumber === orderNumber).length;
    const keyboard = (p: Page) => p.getByRole('dialog', { name: 'On-screen keyboard' });
    const orderPanel = (p: Page) => p.getByRole('region', { name: 'Order and KOT' });
    for (const [touch, table, tableId, counts] of [
      [true, 'T10', 't-hall-10', [6, 7, 8]],
      [false, 'T8', 't-hall-8', [3, 4, 5]],
    ] as const) {
      const p = await station.newPage({ hasTouch: touch });
      const press = (l: Locator) => (touch ? l.tap() : l.click());
      await openCashierControl(p, 'u-cashier', 'classic');
      for (const [i, [width, height]] of ([[1366, 768], [1280, 800], [1920, 1080]] as const).entries()) {
        const at = `${touch ? 'touch' : 'mouse'} ${width}x${height}`;
        await resizeTo(p, width, height);
        await press(tableCard(p, table));
        await panelTitle(p, `Table ${table}`).waitFor({ timeout: 60_000 });
        const id = (await eventually(() => openOrderOn(cashier, tableId), (o) => o !== null))!.id;
        const lines = ((await orderOf(cashier, id)).items as unknown[]).length;
        await press(p.locator('.item-tile', { hasText: 'Butter Naan' }));
        const order = await eventually(() => orderOf(cashier, id), (o) => o.items.length > lines);

        // The keyboard from Search: by mouse it is switched on first, a finger switches it on.
        if (!touch && (await p.getByRole('button', { name: 'On-screen keyboard' }).getAttribute('aria-pressed')) !== 'true') {
          await p.getByRole('button', { name: 'On-screen keyboard' }).click();
        }
        await press(p.getByLabel('Search menu'));
        await keyboard(p).waitFor();
        await afterPageTimers(p, 500);
        const guests = orderPanel(p).getByRole('textbox', { name: 'Guests' });
        const send = orderPanel(p).getByRole('button', { name: 'Send to kitchen' });
        const column = await boxOf(p.locator('.classic-order__panel'));
        const measure = async (what: string) => {
          if (touch) {
            const size = await p.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')));
            const heights = await keyboard(p).locator('.vkb__key').evaluateAll((keys) => keys.map((k) => k.getBoundingClientRect().height));
            t.diagnostic(`keys ${Math.round(Math.min(...heights))}-${Math.round(Math.max(...heights))} px high ${what} ${at}`);
            assert.ok(Math.min(...heights) >= size - 0.5, `keys ${Math.round(Math.min(...heights))} px high, the touch size is ${size} ${what} ${at}`);
          }
          const kb = await boxOf(keyboard(p));
          assert.ok(kb.left >= 0 && kb.top >= 0 && kb.right <= width && kb.bottom <= height, `the keyboard leaves the window ${what} ${at}: ${JSON.stringify(kb)}`);
          assert.ok(!overlaps(kb, column), `the keyboard covers the order column ${what} ${at}: ${Math.round(kb.right)} > ${Math.round(column.left)}`);
          for (const [name, part] of [
            ['Guests', guests],
            ['Send to kitchen', send],
            ['Search', p.getByLabel('Search menu')],
          ] as const) {
            assert.ok(await reachable(part), `${name} is covered ${what} ${at}`);
          }
          assert.deepEqual(await cutTexts(p, '.vkb .vkb__key'), [], `key names cut ${what} ${at}`);
        };
        await measure('from Search');
        if (width !== 1280) await screenshot(p, `classic-keyboard-search-${touch ? 'touch' : 'mouse'}-${width}x${height}`);

        // Guests: the number pad, and the count goes to the main PC.
        await press(guests);
        await p.locator('.vkb.vkb--numeric').waitFor();
        await afterPageTimers(p, 500);
        await measure('on Guests');
        for (const key of ['Clear', String(counts[i]), 'Enter']) await press(keyboard(p).getByRole('button', { name: key, exact: true }));
        await eventually(() => orderOf(cashier, order.id), (o) => o.guests === counts[i]);
        if (width !== 1280) await screenshot(p, `classic-keyboard-guests-${touch ? 'touch' : 'mouse'}-${width}x${height}`);

        // Send to kitchen with the keyboard still open: one press, one ticket.
        const tickets = await ticketsOf(order.orderNumber);
        await press(send);
        await tableCard(p, table).waitFor({ timeout: 60_000 });
        await eventually(() => ticketsOf(order.orderNumber), (n) => n >= tickets + 1);
        await afterPageTimers(p, 500);
        assert.equal(await ticketsOf(order.orderNumber), tickets + 1, `one kitchen ticket ${at}`);
        assert.equal((await orderOf(cashier, order.id)).guests, counts[i]);
      }
      await p.context().close();
    }
  });

  it('Escape closes the guests list opened by its chevron, and asks to close the program only when pressed again', async (t) => {
    if (station.skip(t)) return;
    for (const touch of [false, true]) {
      const p = await station.newPage({ hasTouch: touch });
      await openCashierControl(p, 'u-cashier', 'classic');
      await (touch ? tableCard(p, 'T2').tap({ timeout: 60_000 }) : tableCard(p, 'T2').click({ timeout: 60_000 }));
      await panelTitle(p, 'Table T2').waitFor({ timeout: 60_000 });
      await escapeClosesTheGuestsList(p, touch);
      await p.context().close();
    }
  });
});

