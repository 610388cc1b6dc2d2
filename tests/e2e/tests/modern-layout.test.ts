import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { before, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { afterPageTimers, eventually, shootAtBothSizes } from '../lib/browser.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control, relayApi, tokenOf } from '../lib/relays.ts';
import { escapeClosesTheGuestsList } from '../lib/escape.ts';
import { openCashierControl, pairedStation, signIn as signInByPin, type StaffId } from '../lib/station.ts';

// A Cashier PC paired through the real relay with the development main PC
// (loopback only, inside this file's network namespace), in the Modern theme:
// shifts, tables, the menu and the order panel, quick bills, a second
// station's changes and the drawer.

async function signIn(page: Page, userId: StaffId) {
  await signInByPin(page, userId);
  await page.getByRole('navigation', { name: 'Cashier navigation' }).waitFor({ timeout: 60_000 });
}
async function signOut(page: Page) {
  await page.getByRole('button', { name: 'Sign out', exact: true }).click();
  await page.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
}
const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });

describe('Modern layout and shifts', () => {
  const station = pairedStation();
  let page: Page;

  before(async () => {
    if (station.pending) return;
    page = await station.newPage();
    page.setDefaultTimeout(60_000);
    await page.goto(`${PAGE_ORIGIN}/`);
    // Everyone here works in the Modern theme.
    await page.evaluate(() => {
      for (const id of ['u-owner', 'u-manager', 'u-cashier']) localStorage.setItem(`merivopos.cashierTheme.${id}`, 'blue');
    });
  });

  it('opens a shift, takes a table’s order to the kitchen and reaches the checkout', async (t) => {
    if (station.skip(t)) return;
    await signIn(page, 'u-manager');
    const tables = page.getByRole('button', { name: /^T3\b/ });
    await tables.waitFor();
    await shootAtBothSizes(page, 'modern-home');

    // Vikram has no shift yet: the wallet says so, and opens one with a float.
    const operations = page.getByRole('button', { name: 'Operations · no shift is open' });
    await operations.click();
    const popup = page.getByRole('group', { name: 'Shift and cash drawer' });
    await popup.getByRole('button', { name: 'Open shift' }).waitFor();
    await shootAtBothSizes(page, 'modern-operations-no-shift');
    await popup.getByRole('button', { name: 'Open shift' }).click();
    const openDialog = page.getByRole('dialog', { name: 'Open shift' });
    await openDialog.getByLabel(/Opening cash/).fill('2,000');
    await shootAtBothSizes(page, 'modern-open-shift');
    await openDialog.getByRole('button', { name: 'Open shift' }).click();
    await page.getByRole('button', { name: 'Operations · your shift is open' }).waitFor();
    assert.equal(await popup.count(), 0, 'the dialog closed the pop-up');
    const manager = await tokenOf('vikram');
    assert.equal((await relayApi('GET', '/api/v1/shifts/current', undefined, manager)).body.shift.openingCashMinor, 200000);

    // A free table: picking it creates nothing until the first item.
    const before = (await relayApi('GET', '/api/v1/orders', undefined, manager)).body.length;
    await tables.click();
    await panel(page).getByText('Table T3').waitFor();
    await page.getByRole('button', { name: 'Butter Naan' }).click();
    await panel(page).getByText('#', { exact: false }).first().waitFor();
    await eventually(() => relayApi('GET', '/api/v1/orders', undefined, manager), (r) => r.body.length === before + 1);
    await page.getByRole('searchbox', { name: 'Search menu' }).fill('vada');
    await page.getByRole('button', { name: 'Medu Vada' }).click();
    await panel(page).getByRole('button', { name: 'Change Medu Vada' }).waitFor();
    await shootAtBothSizes(page, 'modern-menu-order');

    await panel(page).getByRole('button', { name: 'Send to kitchen' }).click();
    await page.getByRole('button', { name: /^T3\b.*Sent to kitchen/ }).waitFor();
    await page.getByRole('button', { name: /^T3\b/ }).click();
    await panel(page).getByRole('tab', { name: 'Billing' }).click();
    await panel(page).getByRole('button', { name: 'Bill & pay' }).click();
    await page.getByRole('dialog', { name: /Checkout|Bill/ }).first().waitFor();
    await shootAtBothSizes(page, 'modern-checkout');
    await page.keyboard.press('Escape');
    await panel(page).getByRole('tab', { name: 'Order/KOT' }).click();

    // The table action bar prints the bill again: a toast says where it went, or that no printer is chosen.
    const printAgain = page.getByRole('toolbar', { name: 'Table actions' }).getByRole('button', { name: 'Print bill' });
    await printAgain.click();
    await page.getByRole('alert').filter({ hasText: 'No bill printer is chosen yet (Admin Control → Printers).' }).waitFor();
    await control(station.mainPc, 'POST', '/dev/bill-printer', { printerName: 'Counter printer' });
    await page.waitForTimeout(800); // the page drops a second press of one button within 700 ms
    await printAgain.click();
    await page.getByText(/^Bill ST\/\S+ sent to the printer\.$/).waitFor();
    const jobs = (await control(station.mainPc, 'GET', '/dev/print-jobs')) as { kind: string; reprint: boolean; place: string }[];
    assert.deepEqual(jobs.map((j) => [j.kind, j.reprint, j.place]), [['bill', true, 'main']]);
    await control(station.mainPc, 'POST', '/dev/bill-printer', { printerName: null });
  });

  it('follows a second station: the tables and the open order reload on their notices', async (t) => {
    if (station.skip(t)) return;
    const owner = await tokenOf('anita');
    await nav(page, 'Home').click();
    const t4 = page.getByRole('button', { name: /^T4\b/ });
    await t4.getByText('Available').waitFor();
    const made = await relayApi('POST', '/api/v1/orders', { requestId: crypto.randomUUID(), orderType: 'dine_in', tableId: 't-hall-4', guests: 3, items: [{ menuItemId: 'it-garlic-naan', quantity: 2 }] }, owner);
    assert.equal(made.status, 200);
    await t4.getByText('Items not sent').waitFor();

    // The open order follows the other station's change (the T3 order is billed now, so its lines are locked).
    await t4.click();
    await panel(page).getByRole('button', { name: 'Change Garlic Naan' }).waitFor();
    const order = (await relayApi('GET', `/api/v1/orders/${made.body.id}`, undefined, owner)).body;
    const added = await relayApi('POST', `/api/v1/orders/${order.id}/items`, { requestId: crypto.randomUUID(), expectedVersion: order.version, items: [{ menuItemId: 'it-jeera-rice', quantity: 1 }] }, owner);
    assert.equal(added.status, 200);
    await panel(page).getByRole('button', { name: 'Change Jeera Rice' }).waitFor();
    await nav(page, 'Home').click();
  });

  it('opens quick bills, releases an empty one when left, shows failures as errors and keeps one id across a lost answer', async (t) => {
    if (station.skip(t)) return;
    const manager = await tokenOf('vikram');
    const openTakeaways = async () =>
      (await relayApi('GET', '/api/v1/orders', undefined, manager)).body.filter((o: { orderType: string; tableId: string | null }) => o.orderType === 'takeaway' && !o.tableId);
    const quickBill = () => panel(page).getByRole('tab', { name: 'Quick Bill' }).click();
    const takeawayTitle = panel(page).getByText(/^Takeaway$/);

    // One with an item stays open when left.
    await quickBill();
    await takeawayTitle.waitFor();
    await shootAtBothSizes(page, 'modern-quick-bill');
    await page.getByRole('button', { name: 'Butter Naan' }).click();
    await panel(page).getByRole('button', { name: 'Change Butter Naan' }).waitFor();
    const kept = (await openTakeaways()).at(-1);
    // The Dine-In tab leaves it for the tables.
    await panel(page).getByRole('tab', { name: 'Dine-In' }).click();
    await page.getByRole('button', { name: /^T4\b/ }).click();
    await panel(page).getByText('Table T4').waitFor();

    // An empty one is completed when left.
    await quickBill();
    await takeawayTitle.waitFor();
    const empty = (await openTakeaways()).at(-1);
    assert.notEqual(empty.id, kept.id);
    await panel(page).getByRole('tab', { name: 'Dine-In' }).click();
    await page.getByRole('button', { name: /^T4\b/ }).click();
    await eventually(async () => (await relayApi('GET', `/api/v1/orders/${empty.id}`, undefined, manager)).body.status, (s) => s === 'completed');
    assert.equal((await relayApi('GET', `/api/v1/orders/${kept.id}`, undefined, manager)).body.status, 'open');

    // A refusal is an error toast, in the error colour and announced as an alert.
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders', method: 'POST', status: 503, code: 'BUSY', message: 'The main PC is busy. Try again in a moment.' });
    await quickBill();
    const toast = page.getByRole('alert').filter({ hasText: 'The main PC is busy. Try again in a moment.' });
    await toast.waitFor();
    assert.equal(await toast.evaluate((el) => getComputedStyle(el).color), 'rgb(185, 28, 28)');
    await shootAtBothSizes(page, 'modern-failure-toast');

    // A lost answer: the next press carries the same request id and gets the same order.
    const ids: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith('/api/v1/orders')) ids.push(JSON.parse(request.postData()!).requestId);
    });
    const count = (await openTakeaways()).length;
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders', method: 'POST', loseAnswer: true, times: 0 });
    // The refusal's toast may still be up: wait for this press's own answer before the faults go.
    const lostAnswer = page.waitForResponse((r) => r.request().method() === 'POST' && r.url().endsWith('/api/v1/orders'));
    await quickBill();
    assert.equal((await lostAnswer).status(), 502);
    await page.locator('.modern__toast--error').waitFor({ timeout: 60_000 });
    await control(station.mainPc, 'DELETE', '/dev/faults');
    await quickBill();
    await takeawayTitle.waitFor();
    assert.ok(ids.length >= 2 && ids.every((id) => id === ids[0]), `one request id: ${ids.join(', ')}`);
    assert.equal((await openTakeaways()).length, count + 1, 'one order for both presses');

    // Its release fails: it stays listed, and the next mount releases it.
    const lost = (await openTakeaways()).at(-1);
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders/:id/complete', status: 500, code: 'HTTP_ERROR', message: 'The main PC could not close it.' });
    await panel(page).getByRole('tab', { name: 'Dine-In' }).click();
    await page.getByRole('button', { name: /^T4\b/ }).click();
    const list = page.getByRole('region', { name: 'Empty takeaway orders left open' });
    await list.getByText(`#${lost.orderNumber}`).waitFor();
    await page.locator('.modern__toast').waitFor({ state: 'detached' });
    await shootAtBothSizes(page, 'modern-left-open');
    await signOut(page);
    await signIn(page, 'u-manager');
    await eventually(async () => (await relayApi('GET', `/api/v1/orders/${lost.id}`, undefined, manager)).body.status, (s) => s === 'completed');
    await list.waitFor({ state: 'detached' });
  });

  it('keeps each user’s category view and shows every page', async (t) => {
    if (station.skip(t)) return;
    await nav(page, 'Menu').click();
    await page.getByRole('navigation', { name: 'Categories' }).waitFor();
    await nav(page, 'Show category icons only').click();
    await nav(page, 'Show category names').waitFor();
    await shootAtBothSizes(page, 'modern-menu-icons');
    await nav(page, 'Orders').click();
    await page.getByRole('button', { name: 'New PickUp order' }).click();
    await page.getByRole('dialog', { name: 'New takeaway order' }).waitFor();
    await shootAtBothSizes(page, 'modern-new-order');
    await page.getByRole('dialog', { name: 'New takeaway order' }).getByRole('button', { name: 'Cancel' }).click();
    await shootAtBothSizes(page, 'modern-orders');
    // The bills page lists today's bills, the T3 bill among them.
    await nav(page, 'Bills').click();
    await page.getByRole('region', { name: 'Bills' }).getByRole('checkbox', { name: /^Select bill ST\// }).first().waitFor();
    await shootAtBothSizes(page, 'modern-bills');
    await nav(page, 'Reservations').click();
    await page.getByRole('region', { name: 'Reservations' }).getByRole('button', { name: 'New reservation' }).waitFor();
    await shootAtBothSizes(page, 'modern-reservations');
    await nav(page, 'QR Orders').click();
    await page.getByRole('heading', { name: 'QR Orders', level: 1 }).waitFor();
    await afterPageTimers(page, 500);
    await shootAtBothSizes(page, 'modern-qr-orders');
    await nav(page, 'Reports').click();
    await page.getByRole('region', { name: 'Sales summary' }).getByRole('group', { name: 'Bills' }).waitFor({ timeout: 60_000 });
    await shootAtBothSizes(page, 'modern-reports');

    // A waiter's bill request, taken from the bar: its order on the Menu page with the checkout open.
    await page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: /^Bill requests, 1 pending$/ }).click();
    const requests = page.getByRole('region', { name: 'Bill requests' });
    await requests.waitFor();
    await shootAtBothSizes(page, 'modern-bill-requests');
    await requests.getByRole('button', { name: 'OPEN & GENERATE BILL' }).click();
    const checkout = page.getByRole('dialog', { name: /^Bill / });
    await checkout.waitFor({ timeout: 60_000 });
    await panel(page).getByText('Table G3').waitFor();
    await shootAtBothSizes(page, 'modern-bill-request-checkout');
    await page.keyboard.press('Escape');
    await checkout.waitFor({ state: 'detached' });
    await signOut(page);

    await signIn(page, 'u-owner');
    await nav(page, 'Show category icons only').waitFor();
    await signOut(page);
    await signIn(page, 'u-manager');
    await nav(page, 'Show category names').click();
  });

  it('moves cash in and out, and closes the shift with a difference', async (t) => {
    if (station.skip(t)) return;
    const manager = await tokenOf('vikram');
    const operations = page.getByRole('button', { name: 'Operations · your shift is open' });
    const popup = page.getByRole('group', { name: 'Shift and cash drawer' });
    for (const [kind, amount, reason] of [
      ['Cash in', '500', 'Change from bank'],
      ['Cash out', '120', 'Vegetables'],
    ] as const) {
      await operations.click();
      await popup.getByRole('button', { name: kind }).click();
      const dialog = page.getByRole('dialog', { name: kind });
      await dialog.getByLabel(/Amount/).fill(amount);
      await dialog.getByLabel(/Reason/).fill(reason);
      if (kind === 'Cash in') await shootAtBothSizes(page, 'modern-cash-in');
      await dialog.getByRole('button', { name: 'Record' }).click();
      await dialog.waitFor({ state: 'detached' });
    }

    await operations.click();
    await shootAtBothSizes(page, 'modern-operations-open-shift');
    await popup.getByRole('button', { name: 'Close shift' }).click();
    const close = page.getByRole('dialog', { name: 'Close shift' });
    await close.getByText('Expected in drawer').waitFor();
    const shift = (await relayApi('GET', '/api/v1/shifts/current', undefined, manager)).body.shift;
    const report = (await relayApi('GET', `/api/v1/shifts/${shift.id}`, undefined, manager)).body;
    assert.deepEqual([report.cashInMinor, report.cashOutMinor], [50000, 12000]);
    await close.getByLabel(/Cash counted/).fill(((report.expectedCashMinor - 2550) / 100).toFixed(2));
    await close.getByLabel('Notes').fill('One note short');
    await shootAtBothSizes(page, 'modern-close-shift');
    await close.getByRole('button', { name: 'Close shift' }).click();
    const closed = page.getByRole('dialog', { name: 'Shift closed' });
    const difference = closed.locator('.shift-summary__row', { hasText: 'Difference' });
    assert.equal(await difference.locator('dd').textContent(), '\u2212₹25.50');
    assert.equal(await difference.locator('dd').evaluate((el) => getComputedStyle(el).color), 'rgb(220, 38, 38)');
    await shootAtBothSizes(page, 'modern-shift-closed');
    await closed.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('button', { name: 'Operations · no shift is open' }).waitFor();
    await signOut(page);

    // A cashier without the drawer right: only Close shift, and in the Classic header the same.
    await control(station.mainPc, 'POST', '/dev/staff/priya/permissions', { revoke: ['cash.drawer'] });
    await signIn(page, 'u-cashier');
    await page.getByRole('button', { name: 'Operations · your shift is open' }).click();
    await popup.getByRole('button', { name: 'Close shift' }).waitFor();
    assert.equal(await popup.getByRole('button', { name: /Cash (in|out)/ }).count(), 0);
    await page.keyboard.press('Escape');
    await nav(page, 'Settings').click();
    await page.getByRole('radio', { name: 'Tavolen Classic' }).check();
    await page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'Close' }).click();
    const header = page.getByRole('banner');
    await header.getByRole('button', { name: 'Close shift' }).waitFor();
    assert.equal(await header.getByRole('button', { name: /Cash (in|out)/ }).count(), 0);
    await page.getByRole('status').filter({ hasText: /^Shift open · / }).waitFor();
    await shootAtBothSizes(page, 'classic-shift-bar');
  });

  it('Escape closes the guests list opened by its chevron, and asks to close the program only when pressed again', async (t) => {
    if (station.skip(t)) return;
    for (const touch of [false, true]) {
      const p = await station.newPage({ hasTouch: touch });
      await openCashierControl(p, 'u-cashier', 'modern');
      const table = p.getByRole('button', { name: /^T2\b/ });
      await (touch ? table.tap({ timeout: 60_000 }) : table.click({ timeout: 60_000 }));
      await panel(p).getByText('Table T2').first().waitFor({ timeout: 60_000 });
      await escapeClosesTheGuestsList(p, touch);
      await p.context().close();
    }
  });
});
