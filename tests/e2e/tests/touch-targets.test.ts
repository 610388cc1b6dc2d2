import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { afterPageTimers, resizeTo, screenshot } from '../lib/browser.ts';
import { boxOf, cutTexts, reachable, wordsOutside } from '../lib/measure.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// On touch every control a cashier presses in normal work is a finger wide
// and high (44 px at least, 48 where its row allows; a dish's name a finger
// high in its own box, taking a press at its edges), and the texts beside
// the controls that grew stay whole: Cashier Control in both looks, large
// restaurant, at 1366×768, 1280×800 and 1024×768. At 1024×768 the Modern
// table bar keeps to its column with "Order State" whole, and the bills list
// shows Total without scrolling sideways, on touch and with the mouse.

const SIZES = [
  [1366, 768],
  [1280, 800],
  [1024, 768],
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

/** The Modern table bar keeps to the middle column, every control in it whole and pressable. */
async function tableBarFits(p: Page, at: string): Promise<string[]> {
  const bar = p.getByRole('toolbar', { name: 'Table actions' });
  const column = await boxOf(p.locator('.modern__middle'));
  const faults: string[] = [];
  for (const control of await bar.locator('button, select').all()) {
    const box = await boxOf(control);
    const name = (await control.getAttribute('aria-label')) ?? (await control.innerText()).trim();
    if (box.left < column.left - 0.5 || box.right > column.right + 0.5) faults.push(`${at}: the table bar's ${name} leaves its column (${Math.round(box.left)}-${Math.round(box.right)} of ${Math.round(column.left)}-${Math.round(column.right)})`);
    else if (!(await reachable(control))) faults.push(`${at}: the table bar's ${name} cannot be pressed`);
  }
  return faults;
}

/** The bills list shows its Total column without scrolling sideways. */
async function billsShowTotal(p: Page, at: string): Promise<string[]> {
  const list = p.locator('.bills-page__list');
  const { sideways, listRight } = await list.evaluate((el) => ({ sideways: el.scrollWidth - el.clientWidth, listRight: el.getBoundingClientRect().right }));
  const total = await boxOf(p.locator('.bills-table th', { hasText: /^Total$/i }));
  const faults: string[] = [];
  if (sideways > 1) faults.push(`${at}: the bills list scrolls ${sideways} px sideways`);
  if (total.right > listRight + 0.5) faults.push(`${at}: Total ends at ${Math.round(total.right)}, past the list's ${Math.round(listRight)}`);
  return faults;
}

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
    /** Every control of the screen as it shows: none under 44 px high (a tick box by the label around it). */
    const everyControl = async (p: Page, at: string) => {
      const small = await p.evaluate(() => {
        const out: string[] = [];
        const controls = document.querySelectorAll<HTMLElement>(
          'button, [role="tab"], select, textarea, input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]), label:has(> input[type="checkbox"], > input[type="radio"])',
        );
        for (const c of Array.from(controls)) {
          if (c.closest('.vkb-launcher, [inert], [hidden]') || c.matches('.vkb-launcher') || c.getClientRects().length === 0) continue;
          if (getComputedStyle(c).visibility === 'hidden') continue;
          const r = c.getBoundingClientRect();
          if (r.bottom <= 0 || r.top >= innerHeight || r.right <= 0 || r.left >= innerWidth) continue;
          if (r.height < 43.5) out.push(`${(c.getAttribute('aria-label') ?? c.textContent ?? c.tagName).trim().slice(0, 30)} ${Math.round(r.width)}×${Math.round(r.height)}`);
        }
        return out;
      });
      measured += 1;
      for (const c of small) faults.push(`${at}: ${c} is under 44 px high`);
    };
    /** A dish's name takes a press anywhere in its box, at its top and bottom edges too: no neighbour lies over it. */
    const namesWhole = async (p: Page, at: string) => {
      for (const name of (await panel(p).getByRole('button', { name: /^Change / }).all()).slice(0, 3)) {
        await name.scrollIntoViewIfNeeded();
        for (const fy of [0.08, 0.5, 0.92]) {
          if (!(await reachable(name, 0.5, fy))) faults.push(`${at}: ${await name.getAttribute('aria-label')} takes no press at ${Math.round(fy * 100)} % of its height`);
        }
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
        // A small window's touch size is less; what is pressed keeps 44 px all the same.
        assert.equal(tt, width < 1280 ? 40 : 48, `touch size ${at}`);
        const rowLeast = Math.max(44, tt);
        if (look === 'classic') {
          await p.getByRole('tab', { name: /^Dine-in/ }).tap();
          await p.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${table} `) }).tap();
          await firstDish(p).waitFor();
          await measure(p, CLASSIC_ORDER, `${at} order`);
          await everyControl(p, `${at} order`);
          await namesWhole(p, `${at} order`);
          await wholeTexts(p, '.dish-row :is(.dish-row__qty, .dish-row__amount), .total-bar__amount, .people__book', `${at} order`);
          await screenshot(p, `touch-targets-classic-order-${width}x${height}`);
        } else {
          const rail: Target[] = (await nav(p).getByRole('button').all()).map((b, i): Target => [`navigation button ${i + 1}`, () => b, rowLeast]);
          assert.ok(rail.length >= 12, `${rail.length} buttons in the navigation`);
          await measure(p, [...rail, ...MODERN_HOME], `${at} Home`);
          await everyControl(p, `${at} Home`);
          await p.getByRole('button', { name: new RegExp(`^${table}\\b`) }).first().tap();
          await firstDish(p).waitFor();
          await measure(p, MODERN_MENU, `${at} Menu`);
          await everyControl(p, `${at} Menu`);
          await namesWhole(p, `${at} Menu`);
          faults.push(...(await tableBarFits(p, `${at} Menu`)));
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
          await everyControl(p, `${at} Orders`);
          await nav(p).getByRole('button', { name: 'Bills', exact: true }).tap();
          await billTick(p, 2).waitFor();
          await measure(p, MODERN_BILLS, `${at} Bills`);
          await everyControl(p, `${at} Bills`);
          faults.push(...(await billsShowTotal(p, `${at} Bills`)));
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
    // With the mouse at 1024×768: the same table bar and bills list.
    {
      const p = await station.newPage({ viewport: { width: 1024, height: 768 } });
      await openCashierControl(p, 'u-cashier', 'modern');
      await p.getByRole('button', { name: new RegExp(`^${table}\\b`) }).first().click();
      await firstDish(p).waitFor();
      faults.push(...(await tableBarFits(p, 'modern mouse 1024×768 Menu')));
      await screenshot(p, 'touch-targets-modern-mouse-menu-1024x768');
      await nav(p).getByRole('button', { name: 'Bills', exact: true }).click();
      await billTick(p, 2).waitFor();
      faults.push(...(await billsShowTotal(p, 'modern mouse 1024×768 Bills')));
      await screenshot(p, 'touch-targets-modern-mouse-bills-1024x768');
      await p.context().close();
    }
    t.diagnostic(`${measured} controls measured`);
    assert.deepEqual(faults, []);
  });
});
