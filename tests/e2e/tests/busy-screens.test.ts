import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi } from '../lib/api.ts';
import { afterPageTimers, resizeTo, screenshot } from '../lib/browser.ts';
import { boxOf, cutTexts, hiddenParts, lineCount, panelRoom, reachable } from '../lib/measure.ts';
import { artifactsDir } from '../lib/paths.ts';
import { control } from '../lib/relays.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// Busy screens at the till's 1366×768 and the smaller 1280×800, on touch:
// a delivery order with a long customer name, a new Swiggy order.

const LONG_NAME = 'Venkatanarasimharajuvaripeta Srinivasa Raghavendra';
const TOUCH_SIZES = [
  [1366, 768],
  [1280, 800],
  [1920, 1080],
] as const;

const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });

/** Whether the element's box lies inside the box of the other (the viewport when none). */
async function inside(page: Page, inner: Locator, outer?: Locator): Promise<boolean> {
  const box = await boxOf(inner);
  const area = outer ? await boxOf(outer) : { left: 0, top: 0, right: page.viewportSize()!.width, bottom: page.viewportSize()!.height };
  return box.left >= area.left - 0.5 && box.right <= area.right + 0.5 && box.top >= area.top - 0.5 && box.bottom <= area.bottom + 0.5;
}

describe('busy screens on a touch till', () => {
  const station = pairedStation();

  it('a Modern delivery order with a long customer name keeps its type tabs, four dishes within reach, and Remove customer whole', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const cashier = await staffApi('priya');
    const { customer } = await cashier.ok('POST', '/api/v1/customers', { name: LONG_NAME, phone: '9876500077', address: '12 MG Road' });
    const items = ['it-dal-makhani', 'it-butter-naan', 'it-samosa', 'it-egg-curry'].map((menuItemId) => ({ menuItemId, quantity: 1 }));
    const opened = await openOrder(cashier, { orderType: 'delivery', source: 'direct', customerName: LONG_NAME, customerPhone: '9876500077', deliveryAddress: '12 MG Road', items });
    const order = await cashier.ok('POST', `/api/v1/orders/${opened.id}/customer`, { expectedVersion: opened.version, customerId: customer.id });

    const page = await station.newPage({ hasTouch: true });
    await openCashierControl(page, 'u-cashier', 'modern');
    await nav(page, 'Orders').click();
    await page.getByRole('button', { name: new RegExp(`#${order.orderNumber}`) }).first().click();
    const remove = panel(page).getByRole('button', { name: 'Remove customer' });
    await remove.waitFor();

    for (const [width, height] of TOUCH_SIZES) {
      await resizeTo(page, width, height);
      const at = `at ${width}×${height}`;
      await screenshot(page, `busy-modern-delivery-long-name-${width}x${height}`);
      // The order-type tabs keep the height they ask for, inside their strip.
      const strip = panel(page).locator('.seg').first();
      for (const tab of await strip.getByRole('tab').all()) {
        const wanted = await tab.evaluate((el) => parseFloat(getComputedStyle(el).minHeight) || 0);
        const box = await boxOf(strip);
        assert.ok(box.height >= wanted && box.height >= 34, `the order-type tabs show ${Math.round(box.height)} of ${wanted} px ${at}`);
        assert.ok(await inside(page, tab, strip), `an order-type tab is cut ${at}`);
      }
      assert.deepEqual(await cutTexts(page, '.order-panel .seg__label'), [], `order-type names ${at}`);
      // The people rows, the total and the actions keep their room; each of the four dishes shows whole,
      // scrolled to inside the order card where the card's room is short.
      const room = await panelRoom(page);
      for (const part of room.parts) assert.ok(part.part === 'dish card' || part.shown >= part.box.height - 0.5, `${part.part} shows ${Math.round(part.shown)} of ${Math.round(part.box.height)} px ${at}`);
      const list = panel(page).locator('.order-card__body');
      const rows = panel(page).locator('.dish-row');
      assert.equal(await rows.count(), 4);
      for (const row of await rows.all()) {
        await row.scrollIntoViewIfNeeded();
        assert.ok(await inside(page, row, list), `a dish row hidden below the list ${at}`);
      }
      // A dish's name takes a press a touch target high, though it is drawn one line high.
      const target = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')));
      for (const name of await panel(page).locator('button.dish-row__open').all()) {
        await name.locator('xpath=ancestor::li[1]').scrollIntoViewIfNeeded();
        const box = await boxOf(name);
        const reach = (target / 2 - 1) / box.height;
        for (const fy of [0.5 - reach, 0.5 + reach]) assert.ok(await reachable(name, 0.3, fy), `${await name.textContent()} takes no press ${Math.round(Math.abs(fy - 0.5) * box.height)} px from its middle ${at}`);
      }
      // The name takes one line and ends in an ellipsis; the remove button keeps its round shape in view.
      const name = panel(page).locator('.people-row__customer b');
      assert.equal(await lineCount(name), 1, `the customer's name wraps ${at}`);
      assert.equal(await name.evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis');
      const button = await boxOf(remove);
      assert.ok(button.width >= 26 && Math.abs(button.width - button.height) <= 1, `Remove customer is ${Math.round(button.width)}×${Math.round(button.height)} ${at}`);
      assert.ok(await inside(page, remove, panel(page)), `Remove customer leaves the panel ${at}`);
      assert.ok(await reachable(remove), `Remove customer is covered ${at}`);
      // The rows below the dishes give way and scroll; what they hold is still there to reach.
      const person = panel(page).getByRole('combobox', { name: 'Delivery person' });
      await person.scrollIntoViewIfNeeded();
      assert.ok(await reachable(person), `the delivery person is covered ${at}`);
      assert.ok(await inside(page, panel(page).getByRole('button', { name: 'Send to kitchen' })), `Send to kitchen leaves the screen ${at}`);
    }
    await page.context().close();
  });

  it('a delivery order’s person keeps the name whole while the address gives way', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const page = await station.newPage({ hasTouch: true });
    await openCashierControl(page, 'u-cashier', 'modern');
    await nav(page, 'Orders').click();
    await page.getByRole('button', { name: /^D1\b/ }).click();
    const person = panel(page).locator('.people__person');
    await person.waitFor();
    for (const [width, height] of TOUCH_SIZES) {
      await resizeTo(page, width, height);
      await person.scrollIntoViewIfNeeded();
      await screenshot(page, `busy-modern-person-${width}x${height}`);
      assert.deepEqual(await hiddenParts(page, '.people__person', /Sneha Iyer|98860 44556/), [], `the name or phone is cut at ${width}×${height}`);
    }
    await page.context().close();
  });

  it('a new Swiggy order shows its items and total in both layouts on touch', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    await control(station.mainPc, 'POST', '/dev/online-orders', {
      platform: 'swiggy',
      items: [
        { menuItemId: 'it-samosa', quantity: 2 },
        { menuItemId: 'it-dal-makhani', quantity: 1 },
        { menuItemId: 'it-butter-naan', quantity: 3 },
      ],
      displayNo: '101',
      customerName: 'Early Bird',
    });
    for (const look of ['classic', 'modern'] as const) {
      const page = await station.newPage({ hasTouch: true });
      page.on('dialog', (d) => void d.accept());
      await openCashierControl(page, 'u-cashier', look);
      if (look === 'classic') await page.getByRole('tab', { name: /^Delivery/ }).click();
      else await nav(page, 'Orders').click();
      const online = page.getByRole('region', { name: 'Swiggy and Zomato orders' });
      const card = online.getByRole('article', { name: /Swiggy order 101/ });
      await card.getByRole('button', { name: 'Accept' }).waitFor();
      for (const [width, height] of TOUCH_SIZES) {
        await resizeTo(page, width, height);
        const at = `${look} at ${width}×${height}`;
        await online.evaluate((el) => (el.scrollTop = 0));
        await screenshot(page, `busy-online-new-order-${look}-${width}x${height}`);
        // In view without scrolling the panel: every item line, the total and Accept.
        for (const line of await card.locator('.guest-lines li').all()) assert.ok(await inside(page, line, online), `an item line lies below the panel's edge ${at}`);
        const total = card.locator('.money-lines__total');
        assert.ok(await inside(page, total, online), `the total lies below the panel's edge ${at}`);
        assert.ok(await inside(page, online), `the panel leaves the screen ${at}`);
        assert.ok(await reachable(total), `the total is covered ${at}`);
        assert.ok(await reachable(card.getByRole('button', { name: 'Accept' })), `Accept is covered ${at}`);
        assert.deepEqual(await hiddenParts(page, '.online-card .guest-lines', /\d+ ×/), [], `quantities ${at}`);
      }
      await page.context().close();
    }
  });

  it('the Modern Reports page prints the Home Delivery Billing report from the first page, without the navigation', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const page = await station.newPage();
    await openCashierControl(page, 'u-owner', 'modern');
    await nav(page, 'Reports').click();
    await page.getByRole('button', { name: 'View Report Home Delivery Billing' }).click();
    await page.getByRole('heading', { name: 'Home Delivery Billing' }).waitFor();
    await page.locator('table tbody tr').nth(10).waitFor();
    mkdirSync(artifactsDir, { recursive: true });
    const path = join(artifactsDir, 'busy-modern-delivery-report.pdf');
    await page.pdf({ path, printBackground: true });
    execFileSync('pdftoppm', ['-png', '-r', '40', path, join(artifactsDir, 'busy-modern-delivery-report-page')]);
    const first = execFileSync('pdftotext', ['-f', '1', '-l', '1', path, '-']).toString();
    assert.match(first, /Home Delivery Billing[\s\S]*ST\/2026/, `the first page holds no report: ${JSON.stringify(first.slice(0, 200))}`);
    // On paper the navigation column takes no room and no ink.
    await page.emulateMedia({ media: 'print' });
    // Found by CSS: a column that is not drawn leaves the accessibility tree.
    const column = page.locator('nav[aria-label="Cashier navigation"]');
    const drawn = await column.evaluate((el) => ({ display: getComputedStyle(el).display, width: el.getBoundingClientRect().width }));
    assert.ok(drawn.display === 'none' || drawn.width === 0, `the navigation column prints: ${JSON.stringify(drawn)}`);
    await page.emulateMedia({ media: 'screen' });
    await page.context().close();
  });

  it('touch targets: the Guests field and the number pad’s bar buttons are a finger wide; at 820×500 the pad leaves the PIN in view', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const page = await station.newPage({ hasTouch: true });
    await page.goto(`${PAGE_ORIGIN}/`);
    const pin = page.getByLabel('PIN', { exact: true });
    await pin.waitFor();
    const touchTarget = () => page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')));
    const pad = page.getByRole('dialog', { name: 'On-screen keyboard' });
    for (const [width, height] of [
      [1366, 768],
      [820, 500],
    ] as const) {
      await resizeTo(page, width, height);
      await pin.tap();
      await pad.waitFor();
      // Insets follow 450 ms after the last press; the scroll comes after them.
      await afterPageTimers(page, 900);
      await screenshot(page, `busy-sign-in-pad-${width}x${height}`);
      const at = `at ${width}×${height}`;
      const target = await touchTarget();
      assert.ok(target >= 40, `a touch screen with a ${target} px target ${at}`);
      for (const button of await pad.locator('.vkb__bar-buttons button').all()) {
        const box = await boxOf(button);
        assert.ok(box.width >= target - 0.5 && box.height >= target - 0.5, `${await button.getAttribute('aria-label')} is ${Math.round(box.width)}×${Math.round(box.height)} ${at}`);
      }
      const [field, keys] = await Promise.all([boxOf(pin), boxOf(pad)]);
      assert.ok(field.bottom <= keys.top || field.top >= keys.bottom || field.right <= keys.left || field.left >= keys.right, `the pad covers the PIN ${at}: ${JSON.stringify({ field, keys })}`);
      assert.ok(await reachable(pin), `the PIN is covered ${at}`);
      await pad.getByRole('button', { name: 'Close keyboard' }).tap();
      await pad.waitFor({ state: 'detached' });
    }
    await page.context().close();

    const modern = await station.newPage({ hasTouch: true });
    await openCashierControl(modern, 'u-cashier', 'modern');
    await modern.getByRole('button', { name: /^T2\b/ }).click();
    const guests = panel(modern).getByRole('textbox', { name: 'Guests' });
    const target = await modern.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')));
    await guests.waitFor();
    for (const control of [guests, panel(modern).getByRole('button', { name: 'Choose the number of guests' })]) {
      const box = await boxOf(control);
      assert.ok(box.height >= target - 0.5 && box.width >= target - 0.5, `a guests control is ${Math.round(box.width)}×${Math.round(box.height)}`);
    }
    await screenshot(modern, 'busy-modern-guests-1366x768');
    await modern.context().close();
  });

  it('order tiles keep their elapsed time and reserved tables their guests, on touch with the large restaurant', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    await openOrder(owner, { orderType: 'takeaway', source: 'direct', customerName: LONG_NAME, customerPhone: '9876543210', items: [{ menuItemId: 'it-1', quantity: 1 }] });
    const tail = /· (\d+ guests|\d+h \d+m|\d+ min)$/;
    const page = await station.newPage({ hasTouch: true });
    await openCashierControl(page, 'u-owner', 'modern');
    for (const [width, height] of TOUCH_SIZES) {
      await resizeTo(page, width, height);
      for (const where of ['Home', 'Orders'] as const) {
        await nav(page, where).click();
        await page.locator('.tcard__meta').first().waitFor();
        await afterPageTimers(page, 300);
        const metas = await page.locator('.tcard__meta').allTextContents();
        assert.ok(metas.some((m) => / guests$/.test(m)) || where === 'Orders', 'no reserved table to measure');
        assert.ok(metas.some((m) => m.includes(LONG_NAME)) || where === 'Home', 'the long name’s tile is missing');
        assert.deepEqual(await hiddenParts(page, '.tcard__meta', tail), [], `${where} at ${width}×${height}`);
        await screenshot(page, `busy-modern-tiles-${where.toLowerCase()}-${width}x${height}`);
      }
    }
    await page.context().close();
  });

  it('the reservations table’s last row comes clear of the docked keyboard launcher', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const page = await station.newPage();
    await openCashierControl(page, 'u-cashier', 'classic');
    await page.getByRole('tab', { name: /^Reservations/ }).click();
    const rows = page.getByRole('table', { name: 'Reservations' }).locator('tbody tr');
    await rows.first().waitFor();
    const launcher = page.getByRole('button', { name: /keyboard/i }).last();
    // The room under the launcher is set a frame after the rows come; scrolled before it,
    // the end would be the end without it.
    await afterPageTimers(page, 300);
    // Scrolled to the end, wherever the scrolling happens.
    await page.evaluate(() => {
      for (let el: Element | null = document.querySelector('.res-table-wrap'); el; el = el.parentElement) el.scrollTop = el.scrollHeight;
    });
    await afterPageTimers(page, 300);
    const last = rows.last();
    const [row, icon] = await Promise.all([boxOf(last), boxOf(launcher)]);
    assert.ok(row.bottom <= 768, `the last row ends at ${Math.round(row.bottom)}, below the window`);
    for (const cell of [last.locator('td').first(), last.locator('td').last()]) {
      for (const fy of [0.2, 0.8]) assert.ok(await reachable(cell, 0.1, fy), `the launcher (${JSON.stringify(icon)}) covers the last row ${JSON.stringify(row)}`);
    }
    await screenshot(page, 'busy-classic-reservations-end-1366x768');
    await page.context().close();
  });
});
