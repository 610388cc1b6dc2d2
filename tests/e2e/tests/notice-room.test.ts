import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, resizeTo, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { keyboard } from '../lib/cashierScreens.ts';
import { boxOf, hiddenParts, outOfReach, overlaps, PRESSABLE, pressMisses, reachable, scrollAllToEnd, smallKeys, type PressMiss } from '../lib/measure.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';
import { money } from '../lib/faults.ts';

// The station's notices of UPI QRs whose cancel keeps failing, and of
// payments whose outcome is not known or that were not recorded, stay on
// every screen of Cashier Control in a band of the layout of their own: with
// one, two and three of them, open and folded, from 1024×768 to 1920×1080,
// every tile and control of the large restaurant (each list scrolled to its
// end) and the dock's own buttons take a press, the open band takes at most
// 30 % of the window, every notice and its buttons can be seen to be there
// and brought whole into view with one scroll, the focus stays on a control
// when a notice goes, and the folded line names each amount whole; a dialog
// opened over it takes its own clicks. The sign-in page that lists what is
// kept keeps its controls a finger high, and the number pad opens beside its
// card. Through the real relay and the development main PC, the cancel and
// the payments cut or held at the main PC.

const SIZES = [
  [1024, 768],
  [1280, 800],
  [1366, 768],
  [1920, 1080],
] as const;
/** The dialogs over the notice: the till's two usual sizes. */
const DIALOG_SIZES = [
  [1366, 768],
  [1280, 800],
] as const;

interface OpenOrder {
  id: string;
  orderType: string;
  tableName: string | null;
  orderNumber: number;
  version: number;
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

  /** A billed busy table of the large restaurant not among `besides`: past the seed's billed tables, the other till bills one. */
  async function billedOrder(besides: string[]) {
    let order = (await billed()).find((o) => !besides.includes(o.id));
    for (const o of order ? [] : (await openOrders()).filter((o) => !o.bill && !besides.includes(o.id))) {
      const made = await other.post(`/api/v1/orders/${o.id}/bill`, { requestId: crypto.randomUUID(), expectedVersion: o.version, serviceCharge: false });
      if (made.status !== 200) continue;
      order = (await billed()).find((b) => b.id === o.id);
      break;
    }
    assert.ok(order, 'the large restaurant has a billed table');
    return { order, bill: (await other.get(`/api/v1/bills/${order.bill!.id}`)).body };
  }

  /**
   * A QR for a billed table's whole due shown at this station, a part paid at
   * another till, every cancel cut: the checkout closed, the notice stays.
   */
  async function noticeShown(page: Page, look: 'classic' | 'modern', besides: string[] = []) {
    const { order, bill } = await billedOrder(besides);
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
    return { order, bill };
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
        'QR Orders',
        async (page) => {
          await toTabs(page);
          await page.getByRole('tab', { name: /^QR Orders/ }).click();
          await page.getByRole('tab', { name: /^QR Orders/, selected: true }).waitFor();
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

  /**
   * The open band: at most 30 % of the window high, and every notice in it
   * with its buttons seen to be there and brought whole into view, on top,
   * with one scroll.
   */
  async function dockRoom(page: Page, at: string): Promise<string[]> {
    const band = await boxOf(dock(page));
    const height = page.viewportSize()!.height;
    const faults = band.height > 0.3 * height + 0.5 ? [`${at}: the open band is ${Math.round(band.height)} px, ${((band.height / height) * 100).toFixed(1)} % of ${height}`] : [];
    const list = 'aside[aria-label="Money to check"] .notice-dock__list';
    for (const fault of await outOfReach(page, list, ':scope > .notice-dock__notice', 'aside[aria-label="Money to check"] .out-of-view')) faults.push(`${at}: ${fault}`);
    return faults;
  }

  /** A line of the sign-in page's notices: a list's line, or a notice of its own. */
  const SIGN_IN_LINES = ':scope > :not(ul, div), :scope > ul > li, :scope > div > *';

  /**
   * The sign-in page listing what the station keeps, on touch at 1024×768 and
   * 1366×768: not scaled down, every control a finger high (a button a finger
   * wide too) and taking a press, every line of its notices seen to be there
   * and brought into view with one scroll; the number pad from PIN lies over
   * no part of the card, its keys a finger's size; a finger on User ID opens
   * the page's own list, its rows a finger high.
   */
  async function signInRoom(page: Page, found: string[]) {
    for (const [width, height] of [
      [1024, 768],
      [1366, 768],
    ] as const) {
      await resizeTo(page, width, height);
      const at = `the sign-in page at ${width}×${height}`;
      const scaled = await page.locator('.signin__frame').getAttribute('data-fit');
      if (scaled) found.push(`${at}: scaled down (${scaled})`);
      const small = await page.locator('.signin').evaluate((root) =>
        Array.from(root.querySelectorAll<HTMLElement>('button, select, input:not([type="checkbox"]):not([type="radio"]), label:has(> input[type="checkbox"])'))
          .filter((c) => c.getClientRects().length > 0)
          .map((c) => ({ name: (c.getAttribute('aria-label') ?? c.textContent ?? c.tagName).trim().slice(0, 30), r: c.getBoundingClientRect(), button: c.matches('button') }))
          .filter(({ r, button }) => r.height < 43.5 || (button && r.width < 43.5))
          .map(({ name, r }) => `${name} ${Math.round(r.width)}×${Math.round(r.height)}`),
      );
      for (const c of small) found.push(`${at}: ${c} is under 44 px`);
      for (const m of await pressMisses(page, '.signin')) found.push(`${at}: ${m.name} takes no press (${m.hit})`);
      for (const fault of await outOfReach(page, '.signin__notices-list', SIGN_IN_LINES, '.signin .out-of-view')) found.push(`${at}: ${fault}`);
      await screenshot(page, `notice-room-sign-in-${width}x${height}`);

      await page.getByLabel('PIN', { exact: true }).tap();
      await keyboard(page).waitFor();
      await afterPageTimers(page, 600);
      const [pad, card] = await Promise.all([boxOf(keyboard(page)), boxOf(page.locator('.signin__card'))]);
      if (overlaps(pad, card)) found.push(`${at}: the number pad lies over the card`);
      for (const key of await smallKeys(page)) found.push(`${at}: the number pad's ${key}`);
      await screenshot(page, `notice-room-sign-in-keypad-${width}x${height}`);
      await keyboard(page).getByRole('button', { name: 'Close keyboard' }).tap();
      await keyboard(page).waitFor({ state: 'detached' });
    }
    await page.locator('#ln-user').tap();
    const rows = page.getByRole('listbox', { name: 'Choose your user ID' }).getByRole('option');
    await rows.first().waitFor();
    for (const row of await rows.all()) {
      const box = await boxOf(row);
      if (box.height < 43.5) found.push(`the sign-in page's User ID row "${await row.textContent()}" is ${Math.round(box.height)} px high`);
    }
    await rows.filter({ hasText: /^vikram/ }).tap();
    assert.equal(await page.locator('#ln-user').inputValue(), 'u-manager', 'a row chooses');
  }

  const describeMisses = (misses: PressMiss[]) => misses.map((m) => `${m.name} [${Math.round(m.box.left)},${Math.round(m.box.top)}] → ${m.hit}`).join('\n  ');

  /** The dock's folded bar, when folded. */
  const foldedBar = (page: Page) => dock(page).getByRole('button', { expanded: false });
  const fold = async (page: Page) => {
    await dock(page).getByRole('button', { name: 'Fold to a bar' }).click();
    await foldedBar(page).waitFor();
  };

  /**
   * Every screen of the look at every size: what no press reaches because the
   * dock lies over it, the dock's own controls no press reaches, and, folded,
   * amounts its line does not show whole or a bar of more than one line.
   */
  async function sweep(page: Page, look: 'classic' | 'modern', pointer: string, state: string, tableName: string, found: string[]) {
    const folded = state.includes('folded');
    for (const [screen, bringUp] of SCREENS[look]) {
      await bringUp(page, tableName);
      for (const [width, height] of SIZES) {
        await resizeTo(page, width, height);
        await scrollAllToEnd(page);
        await afterPageTimers(page, 100);
        const at = `${state}, ${screen} at ${width}×${height}`;
        if (width === 1024 || (width === 1366 && screen !== 'Takeaway' && screen !== 'Delivery')) {
          await screenshot(page, `notice-room-${look}-${pointer}-${state.replace(/\W+/g, '-')}-${screen.replace(/\W+/g, '-')}-${width}x${height}`);
        }
        const under = (await pressMisses(page)).filter((m) => m.hit.includes('Money to check'));
        if (under.length > 0) found.push(`${at}: ${under.length} under the dock\n  ${describeMisses(under)}`);
        const own = await pressMisses(page, 'aside[aria-label="Money to check"]');
        if (own.length > 0) found.push(`${at}: ${own.length} of the dock's own\n  ${describeMisses(own)}`);
        if (!folded) found.push(...(await dockRoom(page, at)));
        if (folded) {
          const cut = await hiddenParts(page, '.notice-dock__line', /[−-]?₹[\d,]+\.\d\d/);
          if (cut.length > 0) found.push(`${at}: amounts not whole: ${cut.join(', ')}`);
          const lines = await foldedBar(page).locator('.notice-dock__lines').evaluate((el) => {
            const tops = new Set(Array.from(el.querySelectorAll('.notice-dock__line')).map((l) => Math.round(l.getBoundingClientRect().top)));
            return tops.size;
          });
          if (lines !== 1) found.push(`${at}: the folded bar takes ${lines} lines`);
        }
      }
    }
  }

  for (const look of ['classic', 'modern'] as const) {
    it(`${look}: with one, two and three notices, open and folded, mouse and touch, every control of every screen and of the dock takes a press from 1024×768 to 1920×1080`, async (t) => {
      if (station.skip(t)) return;
      const mouse = await station.newPage();
      pages.push(mouse);
      await openCashierControl(mouse, 'u-cashier', look);
      const first = await noticeShown(mouse, look);
      // Another table with an order than the billed ones: its order screen.
      const busy = (await openOrders()).find((o) => o.id !== first.order.id && !o.bill)!;
      const found: string[] = [];
      await sweep(mouse, look, 'mouse', 'one open', busy.tableName!, found);
      const second = await noticeShown(mouse, look, [first.order.id, busy.id]);
      await fold(mouse);
      await sweep(mouse, look, 'mouse', 'two folded', busy.tableName!, found);
      await resizeTo(mouse, 1366, 768);
      const third = await noticeShown(mouse, look, [first.order.id, second.order.id, busy.id]);
      await dock(mouse).getByRole('alert').filter({ hasText: `for bill ${third.bill.invoiceNumber}` }).waitFor();

      // The same notices at another page of the station, on touch.
      const touch = await station.newPage({ hasTouch: true });
      pages.push(touch);
      await openCashierControl(touch, 'u-cashier', look);
      await touch.locator('body').tap({ position: { x: 4, y: 4 } });
      for (const { bill } of [first, second, third]) await dock(touch).getByRole('alert').filter({ hasText: `for bill ${bill.invoiceNumber}` }).waitFor();
      await sweep(touch, look, 'touch', 'three open', busy.tableName!, found);
      await fold(touch);
      await sweep(touch, look, 'touch', 'three folded', busy.tableName!, found);
      if (look === 'classic') {
        // Signed out: the sign-in page says the three QRs.
        await touch.getByRole('button', { name: 'Sign out', exact: true }).first().tap();
        await touch.getByRole('dialog', { name: 'Login Form' }).locator('.signin__notices-list .stale-qr').nth(2).waitFor();
        await signInRoom(touch, found);
      }
      assert.deepEqual(found, [], `controls out of reach:\n${found.join('\n')}`);
    });
  }
  for (const look of ['classic', 'modern'] as const) {
    it(`${look}, touch: one, two and three payments not known or not recorded: each notice and its button in reach at 1024×768 and 1366×768, the focus after Seen on a control${look === 'modern' ? ', and the sign-in page that lists them' : ''}`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage({ hasTouch: true, viewport: { width: 1024, height: 768 } });
      pages.push(page);
      await openCashierControl(page, 'u-cashier', look);
      await page.locator('body').tap({ position: { x: 4, y: 4 } });
      const faultsLeft = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[];
      const paymentFault = (fault: Record<string, unknown>) => control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, ...fault });
      /**
       * ₹100 cash on another billed table: its answer lost and its own
       * repeat answered 500, it is kept ("Send the same payment again");
       * refused, it is held at the main PC while the checkout closes and
       * the other till pays the whole bill ("not recorded", "Seen").
       */
      const kept = async (besides: string[], refused = false) => {
        const { order, bill } = await billedOrder(besides);
        await toFloor(page, look);
        await tableCard(page, order.tableName!).tap();
        await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).tap();
        const pay = checkout(page).getByRole('button', { name: /^Pay ₹/ });
        await pay.waitFor();
        await checkout(page).getByRole('radio', { name: 'Cash', exact: true }).tap();
        await checkout(page).getByLabel('Amount').fill('100.00');
        if (refused) {
          await paymentFault({ delayMs: 6000 });
          await pay.tap();
          await eventually(faultsLeft, (f) => f.length === 0);
        } else {
          await paymentFault({ loseAnswer: true });
          await paymentFault({ status: 500, code: 'INTERNAL', message: 'The main PC failed: database is locked' });
          await pay.tap();
          await checkout(page).locator('.lost-payment').getByRole('button', { name: 'Send the same payment again' }).waitFor();
        }
        await checkout(page).getByRole('button', { name: 'Close', exact: true }).tap();
        await checkout(page).waitFor({ state: 'detached' });
        if (refused) await other.ok('POST', `/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: 'pm-card', amountMinor: bill.dueMinor }] });
        await dock(page)
          .getByRole('alert')
          .filter({ hasText: refused ? `for bill ${bill.invoiceNumber} (${order.tableName}) was not recorded` : `Bill ${bill.invoiceNumber}` })
          .waitFor();
        return order.id;
      };

      const found: string[] = [];
      const made: string[] = [];
      for (const [count, refused] of [
        [1, false],
        [2, false],
        [3, true],
      ] as const) {
        made.push(await kept(made, refused));
        await toFloor(page, look);
        for (const [width, height] of [
          [1366, 768],
          [1024, 768],
        ] as const) {
          await resizeTo(page, width, height);
          await afterPageTimers(page, 100);
          found.push(...(await dockRoom(page, `${count} ${count === 1 ? 'notice' : 'notices'} at ${width}×${height}`)));
        }
      }
      await screenshot(page, `notice-room-${look}-kept-three-1024x768`);
      // At 1024×768 what lies below the view is counted by a button that brings in the next notice, one at a time.
      const below = dock(page).getByRole('button', { name: /more notices? below$/ });
      const whole = () =>
        dock(page)
          .locator('.notice-dock__notice')
          .evaluateAll((notices) => {
            const list = notices[0].parentElement!.getBoundingClientRect();
            return notices.map((n) => n.getBoundingClientRect()).map((r) => r.top >= list.top - 0.5 && r.bottom <= list.bottom + 0.5);
          });
      const seen = await whole();
      if (!seen.includes(false)) found.push('at 1024×768 the three notices all show: nothing to bring into view');
      // In one column, every notice from the first hidden on lies below.
      for (let next = seen.indexOf(false); next >= 0 && next < seen.length; next += 1) {
        const label = await below.getAttribute('aria-label');
        const left = seen.length - next;
        if (label !== `${left} more ${left === 1 ? 'notice' : 'notices'} below`) found.push(`with notice ${next + 1} the first below, the button says "${label}"`);
        await below.tap();
        if (!(await eventually(whole, (w) => w[next], 5000).catch(() => false))) {
          found.push(`the button below did not bring notice ${next + 1} into view`);
          break;
        }
      }
      if ((await below.count()) > 0) found.push('the last notice in view, a button still says more lie below');

      // Seen: the focus goes to the notice before it, not to the page.
      const notRecorded = dock(page).getByRole('alert').filter({ hasText: 'was not recorded' });
      await notRecorded.getByRole('button', { name: 'Seen' }).tap();
      await notRecorded.waitFor({ state: 'detached' });
      const focused = await page.evaluate(() => {
        const el = document.activeElement;
        return el && el !== document.body ? `${el.tagName} ${el.textContent?.trim()}` : 'the page';
      });
      if (focused !== 'BUTTON Send the same payment again') found.push(`after Seen the focus is on ${focused}`);

      if (look === 'modern') {
        // Signed out: the sign-in page names the two payments not known.
        await page.getByRole('button', { name: 'Sign out', exact: true }).first().tap();
        await page.getByRole('list', { name: 'Payments not known yet' }).getByRole('listitem').nth(1).waitFor();
        await signInRoom(page, found);
      }
      assert.deepEqual(found, [], found.join('\n'));
    });

    it(`${look}: the notice folds to a bar that names the amount and opens again; a new notice opens it by itself`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage();
      pages.push(page);
      await openCashierControl(page, 'u-cashier', look);
      const first = await noticeShown(page, look);
      await toFloor(page, look);
      await shootAtBothSizes(page, `notice-room-${look}-open`);
      // The floor gives way to the dock: it ends where the dock begins.
      const list = look === 'classic' ? page.locator('.classic__grid') : page.locator('.modern__page');
      const floorEnd = async () => (await boxOf(list)).bottom;
      const openEnd = await floorEnd();
      const { top: dockTop, height: openHeight } = await boxOf(dock(page));
      assert.ok(openEnd <= dockTop + 0.5, `the floor ends at ${openEnd}, under the dock from ${dockTop}`);

      await dock(page).getByRole('button', { name: 'Fold to a bar' }).click();
      const bar = dock(page).getByRole('button', { expanded: false });
      const line = `Old QR ${money(first.bill.dueMinor)} must not be paid · ${first.order.tableName}`;
      // Its parts lie on one line (each amount apart, so the words around it give way first).
      assert.equal((await bar.textContent())?.trim(), line);
      assert.equal(await dock(page).getByRole('alert').count(), 0, 'the notice itself is folded away');
      const folded = await boxOf(dock(page));
      assert.ok(folded.height <= 60, `the bar is ${folded.height} px high`);
      // The amounts show whole at the till's sizes.
      for (const [width, height] of [[1366, 768], [1280, 800], [1920, 1080]] as const) {
        await resizeTo(page, width, height);
        assert.deepEqual(await hiddenParts(page, '.notice-dock__line', /₹[\d,]+\.\d\d/), [], `at ${width}×${height}`);
      }
      await resizeTo(page, 1366, 768);
      // Folded, the floor takes back what the open notice had.
      const foldedHeight = (await boxOf(dock(page))).height;
      assert.ok(openHeight - foldedHeight > 20, `open ${openHeight} px, folded ${foldedHeight} px`);
      await eventually(floorEnd, (end) => end >= openEnd + openHeight - foldedHeight - 1);
      assert.ok((await floorEnd()) <= (await boxOf(dock(page))).top + 0.5, 'the floor ends where the folded dock begins');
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
      for (const [width, height] of DIALOG_SIZES) {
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
