import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { afterPageTimers, resizeTo, screenshot } from '../lib/browser.ts';
import { boxOf, cutTexts, reachable, wordsOutside } from '../lib/measure.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// On touch every control a cashier presses in normal work is a finger wide
// and high (44 px at least, 48 where its row allows), and the texts beside
// the controls that grew stay whole: Cashier Control in both looks, large
// restaurant, at 1366×768 and 1280×800.

const SIZES = [
  [1366, 768],
  [1280, 800],
] as const;
const nav = (page: Page) => page.getByRole('navigation', { name: 'Cashier navigation' });
const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
const firstDish = (page: Page) => panel(page).locator('.dish-row').first();

/** A control of the table: what it is called, where to find it, and the least it must be both ways. */
type Target = [name: string, find: (page: Page) => Locator, least: number];

/** Controls of the order screen both looks share. */
const ORDER: Target[] = [
  ['a dish’s −', (p) => firstDish(p).getByRole('button', { name: /^Decrease / }), 44],
  ['a dish’s +', (p) => firstDish(p).getByRole('button', { name: /^Increase / }), 44],
  ['a dish’s remove', (p) => firstDish(p).getByRole('button', { name: /^Remove / }), 44],
  ['Choose a saved customer', (p) => panel(p).getByRole('button', { name: 'Choose a saved customer' }), 44],
];
const CLASSIC_ORDER: Target[] = [
  ...ORDER,
  ['Scroll categories left', (p) => p.getByRole('button', { name: 'Scroll categories left' }), 44],
  ['Scroll categories right', (p) => p.getByRole('button', { name: 'Scroll categories right' }), 44],
];
const MODERN_MENU: Target[] = [
  ...ORDER,
  ['Save customer details', (p) => panel(p).getByRole('button', { name: 'Save customer details' }), 44],
  ...(['Table view', 'Search', 'Print bill', 'Notifications'] as const).map((name): Target => [`table bar ${name}`, (p) => p.getByRole('toolbar', { name: 'Table actions' }).getByRole('button', { name, exact: true }), 44]),
];
const MODERN_HOME: Target[] = [
  ['the Show tile "All"', (p) => p.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'All', exact: true }), 44],
  ['Scroll show left', (p) => p.getByRole('button', { name: 'Scroll show left' }), 44],
  ['Scroll show right', (p) => p.getByRole('button', { name: 'Scroll show right' }), 44],
];
const MODERN_ORDERS: Target[] = [['the Order type tile "All"', (p) => p.getByRole('group', { name: 'Order type' }).getByRole('button', { name: 'All', exact: true }), 44]];
const billTicks = (p: Page) => p.getByRole('checkbox', { name: /^Select bill / });
const billTick = (p: Page, i: number) => billTicks(p).nth(i);
/** What a finger presses for a bill row's tick: the label around the box where there is one, else the box. */
const billPick = (p: Page, i: number) => p.locator('label', { has: billTicks(p) }).nth(i).or(billTick(p, i)).first();
const MODERN_BILLS: Target[] = [0, 1, 2].map((i): Target => [`bill row ${i + 1}’s tick box`, (p) => billPick(p, i), 44]);

describe('touch targets', () => {
  const station = pairedStation();

  it('on touch every control of normal work is a finger wide and high in both looks, and the texts beside them stay whole', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    type Listed = { orderType: string; tableName: string | null; bill: unknown; status: string; items: unknown[] };
    // The busy table with the most dishes: the most names to keep whole beside the wider buttons.
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).filter((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName);
    const table = busy.reduce((a, b) => (b.items.length > a.items.length ? b : a)).tableName!;
    const faults: string[] = [];
    let measured = 0;
    const measure = async (p: Page, targets: Target[], at: string) => {
      await afterPageTimers(p, 300);
      for (const [name, find, least] of targets) {
        const control = find(p);
        if ((await control.count()) === 0) {
          faults.push(`${at}: ${name} is not there`);
          continue;
        }
        await control.scrollIntoViewIfNeeded();
        const box = await boxOf(control);
        measured += 1;
        if (box.width < least - 0.5 || box.height < least - 0.5) faults.push(`${at}: ${name} is ${Math.round(box.width)}×${Math.round(box.height)}, under ${least}`);
        if (!(await reachable(control))) faults.push(`${at}: ${name} cannot be pressed`);
      }
    };
    const wholeTexts = async (p: Page, selector: string, at: string) => {
      for (const text of await cutTexts(p, selector)) faults.push(`${at}: "${text}" is cut`);
      // Dish names wrap in their column; no word of them may leave it.
      for (const word of await wordsOutside(p, '.dish-row__title')) faults.push(`${at}: the dish name's "${word}" leaves its column`);
    };

    for (const look of ['classic', 'modern'] as const) {
      for (const [width, height] of SIZES) {
        const at = `${look} ${width}×${height}`;
        const p = await station.newPage({ hasTouch: true, viewport: { width, height } });
        await openCashierControl(p, 'u-cashier', look);
        // A finger's first press makes the screen a touch till: the touch size is then 48 px.
        await p.locator('body').tap({ position: { x: 4, y: 4 } });
        await p.waitForFunction(() => document.documentElement.getAttribute('data-touch') === 'primary');
        await afterPageTimers(p, 300);
        const tt = await p.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')) || 0);
        assert.equal(tt, 48, `touch size ${at}`);
        if (look === 'classic') {
          await p.getByRole('tab', { name: /^Dine-in/ }).tap();
          await p.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${table} `) }).tap();
          await firstDish(p).waitFor();
          await measure(p, CLASSIC_ORDER, `${at} order`);
          await wholeTexts(p, '.dish-row :is(.dish-row__qty, .dish-row__amount), .total-bar__amount, .people__book', `${at} order`);
          await screenshot(p, `touch-targets-classic-order-${width}x${height}`);
        } else {
          const rail: Target[] = (await nav(p).getByRole('button').all()).map((b, i): Target => [`navigation button ${i + 1}`, () => b, 48]);
          assert.ok(rail.length >= 12, `${rail.length} buttons in the navigation`);
          await measure(p, [...rail, ...MODERN_HOME], `${at} Home`);
          await p.getByRole('button', { name: new RegExp(`^${table}\\b`) }).first().tap();
          await firstDish(p).waitFor();
          await measure(p, MODERN_MENU, `${at} Menu`);
          await wholeTexts(p, '.dish-row :is(.dish-row__qty, .dish-row__amount), .total-bar__amount, .tbar__button', `${at} Menu`);
          // "Order State" shows whole beside the table bar's wider buttons.
          const select = await p.getByRole('combobox', { name: 'Order State' }).evaluate((sel: HTMLSelectElement) => {
            const css = getComputedStyle(sel);
            const ctx = document.createElement('canvas').getContext('2d')!;
            ctx.font = css.font;
            const text = ctx.measureText(sel.selectedOptions[0].text).width + parseFloat(css.paddingLeft) + parseFloat(css.paddingRight);
            // Chrome's arrow takes about 20 px beyond the padding.
            return { need: Math.ceil(text + 20), have: Math.floor(sel.getBoundingClientRect().width) };
          });
          if (select.have < select.need) faults.push(`${at}: "Order State" is cut: ${select.have} of ${select.need} px`);
          await screenshot(p, `touch-targets-modern-menu-${width}x${height}`);
          await nav(p).getByRole('button', { name: 'Orders', exact: true }).tap();
          await measure(p, MODERN_ORDERS, `${at} Orders`);
          await nav(p).getByRole('button', { name: 'Bills', exact: true }).tap();
          await billTick(p, 2).waitFor();
          await measure(p, MODERN_BILLS, `${at} Bills`);
          await wholeTexts(p, '.bills-table td', `${at} Bills`);
          // The tick box takes a press anywhere in its square, also off the box itself.
          const box = await boxOf(billPick(p, 0));
          await p.touchscreen.tap(box.left + 3, box.top + 3);
          if (!(await billTick(p, 0).isChecked())) faults.push(`${at}: a tap at the corner of the first tick box's square missed it`);
          await screenshot(p, `touch-targets-modern-bills-${width}x${height}`);
        }
        await p.context().close();
      }
    }
    t.diagnostic(`${measured} controls measured`);
    assert.deepEqual(faults, []);
  });
});
