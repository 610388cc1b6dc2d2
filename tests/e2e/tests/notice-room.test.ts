import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, resizeTo, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { boxOf, hiddenParts, PRESSABLE, pressMisses, reachable, scrollAllToEnd, type PressMiss } from '../lib/measure.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// The station's notice of a UPI QR whose cancel keeps failing stays over
// every screen of Cashier Control; it must leave every tile and control of the
// large restaurant in reach (each list scrolled to its end), and a dialog
// opened over it takes its own clicks. Through the real relay and the
// development main PC, the cancel cut at the main PC.

const SIZES = [
  [1366, 768],
  [1280, 800],
] as const;
const money = (minor: number) => `₹${(minor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

interface OpenOrder {
  id: string;
  orderType: string;
  tableName: string | null;
  orderNumber: number;
  bill: { id: string; status: string } | null;
}

describe('the station-wide notice leaves the screens in reach', () => {
  const station = pairedStation();
  const pages = pagesClosedAfterEach('notice-room');
  let other: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset({ seed: 'large' });
    other = await staffApi('anita');
    await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
  });

  const dock = (page: Page) => page.getByRole('complementary', { name: 'Money to check' });
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
  const tableCard = (page: Page, name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
  const openOrders = async () => ((await other.get('/api/v1/orders')).body as OpenOrder[]).filter((o) => o.orderType === 'dine_in' && o.tableName);
  const billed = async () => (await openOrders()).filter((o) => o.bill?.status === 'unpaid');

  /** Classic: from an order back to the tabs. */
  async function toTabs(page: Page) {
    const back = page.locator('.menu-bar__tables');
    if (await back.isVisible()) await back.click();
    await page.getByRole('tablist', { name: 'Orders' }).waitFor();
  }

  /** The Classic floor with every floor's tables, or Modern Home. */
  async function toFloor(page: Page, look: 'classic' | 'modern') {
    if (look === 'modern') {
      await nav(page, 'Home').click();
    } else {
      await toTabs(page);
      await page.getByRole('tab', { name: /^Dine-in/ }).click();
      await page.getByRole('group', { name: 'Floors' }).getByRole('button', { name: /^All/ }).click();
    }
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button').first().waitFor();
  }

  /**
   * A QR for a billed table's whole due shown at this station, a part paid at
   * another till, every cancel cut: the checkout closed, the notice stays.
   */
  async function noticeShown(page: Page, look: 'classic' | 'modern', besides: string[] = []) {
    const order = (await billed()).find((o) => !besides.includes(o.id));
    assert.ok(order, 'the large restaurant has a billed table');
    const bill = (await other.get(`/api/v1/bills/${order.bill!.id}`)).body;
    await toFloor(page, look);
    await tableCard(page, order.tableName!).click();
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
    await checkout(page).getByRole('radio', { name: 'UPI', exact: true }).click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
    await checkout(page).getByRole('button', { name: 'Show UPI QR' }).click();
    await checkout(page).getByRole('region', { name: 'UPI QR' }).locator('.qr-panel__amount').filter({ hasText: money(bill.dueMinor) }).waitFor();
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 0 });
    await other.ok('POST', `/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: 10000 }] });
    await checkout(page).getByRole('alert').filter({ hasText: 'The customer display still asks' }).waitFor();
    await checkout(page).getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    await dock(page).getByRole('alert').filter({ hasText: `still asks ${money(bill.dueMinor)} for bill ${bill.invoiceNumber}` }).waitFor();
    return { order: order!, bill };
  }

  /** The screens of each look, each brought up from wherever the page is and waited for. */
  const SCREENS: Record<'classic' | 'modern', [string, (page: Page, tableName: string) => Promise<void>][]> = {
    classic: [
      ['floor (All)', (page) => toFloor(page, 'classic')],
      [
        'Takeaway',
        async (page) => {
          await toTabs(page);
          await page.getByRole('tab', { name: /^Takeaway/ }).click();
          await page.locator('.classic__grid').first().waitFor();
        },
      ],
      [
        'Delivery',
        async (page) => {
          await toTabs(page);
          await page.getByRole('tab', { name: /^Delivery/ }).click();
          await page.locator('.classic__grid').first().waitFor();
        },
      ],
      [
        'Bills',
        async (page) => {
          await toTabs(page);
          await page.getByRole('tab', { name: /^Bills/ }).click();
          await page.locator('.bills-panel__table tbody tr').first().waitFor();
        },
      ],
      [
        'order screen',
        async (page, tableName) => {
          await toFloor(page, 'classic');
          await tableCard(page, tableName).click();
          await page.getByRole('region', { name: 'Menu' }).locator('.menu-grid button').first().waitFor();
        },
      ],
    ],
    modern: [
      ['Home', (page) => toFloor(page, 'modern')],
      [
        'Orders',
        async (page) => {
          await nav(page, 'Orders').click();
          await page.locator('.tcard').first().waitFor();
        },
      ],
      [
        'Bills',
        async (page) => {
          await nav(page, 'Bills').click();
          await page.locator('.bills-table tbody tr').first().waitFor();
        },
      ],
      [
        'order screen',
        async (page, tableName) => {
          await toFloor(page, 'modern');
          await tableCard(page, tableName).click();
          await page.getByRole('region', { name: 'Order and KOT' }).waitFor();
          await page.locator('.menu-grid button, .menu-tile').first().waitFor();
        },
      ],
    ],
  };

  /** Waits until the measure falls below `than`. */
  const eventuallyLess = (measure: () => Promise<number>, than: number) => eventually(measure, (n) => n < than);

  const describeMisses = (misses: PressMiss[]) => misses.map((m) => `${m.name} [${Math.round(m.box.left)},${Math.round(m.box.top)}] → ${m.hit}`).join('\n  ');

  for (const look of ['classic', 'modern'] as const) {
    for (const pointer of ['mouse', 'touch'] as const) {
      it(`${look}, ${pointer}: every tile and control of every screen takes a press with the notice shown`, async (t) => {
        if (station.skip(t)) return;
        const page = await station.newPage({ hasTouch: pointer === 'touch' });
        pages.push(page);
        await openCashierControl(page, 'u-cashier', look);
        const { order } = await noticeShown(page, look);
        // Another table with an order than the billed one: its order screen.
        const busy = (await openOrders()).find((o) => o.id !== order.id)!;
        const found: string[] = [];
        for (const [width, height] of SIZES) {
          await resizeTo(page, width, height);
          for (const [screen, bringUp] of SCREENS[look]) {
            await bringUp(page, busy.tableName!);
            await afterPageTimers(page, 300);
            await scrollAllToEnd(page);
            await afterPageTimers(page, 100);
            await screenshot(page, `notice-room-${look}-${pointer}-${screen.replace(/\W+/g, '-')}-${width}x${height}`);
            const misses = (await pressMisses(page)).filter((m) => m.hit.includes('Money to check'));
            if (misses.length > 0) found.push(`${screen} at ${width}×${height}: ${misses.length}\n  ${describeMisses(misses)}`);
          }
        }
        assert.deepEqual(found, [], `controls under the notice:\n${found.join('\n')}`);
      });
    }
  }
  for (const look of ['classic', 'modern'] as const) {
    it(`${look}: the notice folds to a bar that names the amount and opens again; a new notice opens it by itself`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage();
      pages.push(page);
      await openCashierControl(page, 'u-cashier', look);
      const first = await noticeShown(page, look);
      await toFloor(page, look);
      await shootAtBothSizes(page, `notice-room-${look}-open`);
      const list = look === 'classic' ? page.locator('.classic__grid') : page.locator('.modern__page');
      const room = () => list.evaluate((el) => parseFloat(getComputedStyle(el).paddingBottom));
      const openRoom = await room();
      assert.ok(openRoom > 100, `the floor keeps ${openRoom} px for the open notice`);

      await dock(page).getByRole('button', { name: 'Fold to a bar' }).click();
      const bar = dock(page).getByRole('button', { expanded: false });
      const line = `Old QR ${money(first.bill.dueMinor)} must not be paid · ${first.order.tableName}`;
      assert.equal((await bar.innerText()).trim(), line);
      assert.equal(await dock(page).getByRole('alert').count(), 0, 'the notice itself is folded away');
      const folded = await boxOf(dock(page));
      assert.ok(folded.height <= 60, `the bar is ${folded.height} px high`);
      // The amounts show whole at the till's sizes.
      for (const [width, height] of [[1366, 768], [1280, 800], [1920, 1080]] as const) {
        await resizeTo(page, width, height);
        assert.deepEqual(await hiddenParts(page, '.notice-dock__line', /₹[\d,]+\.\d\d/), [], `at ${width}×${height}`);
      }
      await resizeTo(page, 1366, 768);
      await eventuallyLess(room, openRoom);
      await shootAtBothSizes(page, `notice-room-${look}-folded`);
      await bar.click();
      await dock(page).getByRole('alert').waitFor();

      // Folded again, then another QR goes stale: the dock opens with both.
      await dock(page).getByRole('button', { name: 'Fold to a bar' }).click();
      await bar.waitFor();
      const second = await noticeShown(page, look, [first.order.id]);
      await dock(page).getByRole('alert').filter({ hasText: `for bill ${first.bill.invoiceNumber}` }).waitFor();
      await dock(page).getByRole('alert').filter({ hasText: `for bill ${second.bill.invoiceNumber}` }).waitFor();
      await toFloor(page, look);
      await screenshot(page, `notice-room-${look}-two-open-1366x768`);
      await dock(page).getByRole('button', { name: 'Fold to a bar' }).click();
      assert.equal(await bar.locator('.notice-dock__line').count(), 2);
      await screenshot(page, `notice-room-${look}-two-folded-1366x768`);
    });

    it(`${look}: a dialog opened over the notice takes its clicks`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage();
      pages.push(page);
      await openCashierControl(page, 'u-cashier', look);
      const { order } = await noticeShown(page, look);
      await toFloor(page, look);
      const openSettings = async () => {
        await (look === 'classic' ? page.getByRole('button', { name: 'Settings' }) : nav(page, 'Settings')).click();
        const settings = page.getByRole('dialog', { name: 'Settings' });
        await settings.getByRole('radiogroup', { name: 'Theme' }).waitFor();
        return settings;
      };
      const closeSettings = async (settings: Locator) => {
        await settings.getByRole('button', { name: 'Close' }).click();
        await settings.waitFor({ state: 'detached' });
      };
      const found: string[] = [];
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        const at = `at ${width}×${height}`;
        // Settings, the theme choice among its controls.
        const settings = await openSettings();
        const inSettings = await pressMisses(page, '.dialog');
        if (inSettings.length > 0) found.push(`Settings ${at}: ${inSettings.length}\n  ${describeMisses(inSettings)}`);
        await screenshot(page, `notice-room-${look}-settings-${width}x${height}`);
        await closeSettings(settings);
        await toFloor(page, look);

        // Another bill's checkout: its receipt and every control, Print bill among them.
        const next = (await billed()).find((o) => o.id !== order.id)!;
        await tableCard(page, next.tableName!).click();
        await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
        await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
        await afterPageTimers(page, 300);
        if (!(await reachable(checkout(page).getByRole('button', { name: 'Print bill' })))) found.push(`Print bill ${at}`);
        const inCheckout = await pressMisses(page, '.dialog.checkout', `${PRESSABLE}, .receipt__row`);
        if (inCheckout.length > 0) found.push(`the checkout ${at}: ${inCheckout.length}\n  ${describeMisses(inCheckout)}`);
        await screenshot(page, `notice-room-${look}-checkout-${width}x${height}`);
        await checkout(page).getByRole('button', { name: 'Close' }).click();
        await checkout(page).waitFor({ state: 'detached' });
        await toFloor(page, look);
      }
      assert.deepEqual(found, [], `covered in the dialogs:\n${found.join('\n')}`);

      // Pressed for real: the other theme, and back.
      const settings = await openSettings();
      const theme = () => page.locator('html').getAttribute('data-cashier-theme');
      const before = await theme();
      const unchosen = () => settings.locator('.theme-choice__option').filter({ has: page.locator('input:not(:checked)') }).first();
      await unchosen().click();
      await eventually(theme, (now) => now !== before);
      await unchosen().click();
      await eventually(theme, (now) => now === before);
      await closeSettings(settings);
    });
  }
});
