import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, SCREEN_SIZES, screenshot } from '../lib/browser.ts';
import { boxOf, panelRoom, reachable, type PanelRoom } from '../lib/measure.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// The order panel shares its room by what the cashier must reach: on every
// busy dine-in table of the large restaurant, in both looks, at three window
// sizes, with the mouse and on touch, every part of it is measured. On touch,
// the guest counts and the item options' quantity stepper are a finger wide.

const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
const tableCard = (page: Page, name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });

describe('the order panel', () => {
  const station = pairedStation();

  it('the order panel keeps the people rows, the total and the actions whole on every busy table; the dishes give way and scroll in their card', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    type Listed = { id: string; orderType: string; tableName: string | null; bill: unknown; status: string; items: unknown[] };
    const listed = (await owner.get('/api/v1/orders')).body as Listed[];
    const busy = listed.filter((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName);
    assert.ok(busy.length >= 14, `only ${busy.length} busy tables`);
    const sizes = [[1366, 768], [1280, 800], [1920, 1080]] as const;
    const faults: string[] = [];
    // The least each part got, over every table, per look, input and size.
    const least = new Map<string, Record<string, number>>();
    const busiest = busy.reduce((a, b) => (b.items.length > a.items.length ? b : a));
    // Per look, the table whose people rows got least room on touch (the one with more dishes where they tie).
    const tightest = new Map<'classic' | 'modern', { table: string; key: number }>();
    let measured = 0;
    const judge = (room: PanelRoom, at: string, tt: number) => {
      measured += 1;
      const figures = least.get(at.replace(/ \S+$/, '')) ?? {};
      for (const part of room.parts) figures[part.part] = Math.min(figures[part.part] ?? Infinity, Math.round(part.shown));
      figures['dish room'] = Math.min(figures['dish room'] ?? Infinity, Math.round(room.dishes.room));
      least.set(at.replace(/ \S+$/, ''), figures);
      for (const part of room.parts) {
        if (part.part !== 'dish card' && part.shown < part.box.height - 0.5) faults.push(`${at}: ${part.part} shows ${Math.round(part.shown)} of ${Math.round(part.box.height)} px`);
      }
      for (const c of room.controls) {
        if (!c.whole || !c.reachable) faults.push(`${at}: ${c.part} "${c.name}" ${c.whole ? '' : 'is cut '}${c.reachable ? '' : 'cannot be pressed'}`);
      }
      for (const row of room.peopleRows) {
        if (!row.whole) faults.push(`${at}: people row "${row.name}" does not show whole`);
        if (row.height < tt - 0.5) faults.push(`${at}: people row "${row.name}" is ${Math.round(row.height)} px, under a touch row`);
      }
      if (room.peopleRows.length === 0) faults.push(`${at}: no people rows`);
      const d = room.dishes;
      if (d.count === 0) faults.push(`${at}: no dishes`);
      if (!d.firstWhole || d.room < d.first - 0.5) faults.push(`${at}: the dish card has ${Math.round(d.room)} px, the first dish needs ${Math.round(d.first)}`);
      if (!d.scrolls) faults.push(`${at}: ${d.count} dishes in ${Math.round(d.room)} px and the card does not scroll`);
      if (!d.lastWhole || !d.lastReachable) faults.push(`${at}: the last of ${d.count} dishes cannot be scrolled to and pressed`);
    };
    // The four sweeps (two looks, mouse and touch) run side by side, each in a window of its own.
    const sweep = async (look: 'classic' | 'modern', touch: boolean) => {
      const page = await station.newPage({ hasTouch: touch });
      await openCashierControl(page, 'u-cashier', look);
      const tt = touch ? await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')) || 0) : 0;
      if (touch) assert.ok(tt >= 40, `touch target ${tt}`);
      for (const order of busy) {
        const name = order.tableName!;
        if (look === 'classic') {
          await tab(page, 'Dine-in').click();
          await tableCard(page, name).click({ timeout: 60_000 });
        } else {
          await nav(page, 'Home').click();
          await page.getByRole('button', { name: new RegExp(`^${name}\\b`) }).first().click({ timeout: 60_000 });
        }
        await panel(page).locator('.order-card__title', { hasText: new RegExp(`^Table ${name}$`) }).waitFor({ timeout: 60_000 });
        await panel(page).locator('.dish-row').first().waitFor();
        await panel(page).getByRole('textbox', { name: 'Guests' }).waitFor();
        for (const [width, height] of sizes) {
          await resizeTo(page, width, height);
          const at = `${look} ${touch ? 'touch' : 'mouse'} ${width}×${height} ${name}`;
          const room = await panelRoom(page);
          judge(room, at, tt);
          const people = room.parts.find((p) => p.part === 'people')?.shown ?? 0;
          const key = people - room.dishes.count / 100;
          if (width !== 1920 && touch && key < (tightest.get(look)?.key ?? Infinity)) tightest.set(look, { table: name, key });
          if (order === busiest && width !== 1280) await screenshot(page, `fit-panel-${look}-${touch ? 'touch' : 'mouse'}-${name}-${width}x${height}`);
        }
        if (look === 'classic') await page.getByRole('button', { name: 'Tables', exact: true }).click();
      }
      await page.context().close();
    };
    await Promise.all((['classic', 'modern'] as const).flatMap((look) => [sweep(look, false), sweep(look, true)]));
    t.diagnostic(`${measured} panels measured; least height per part: ${JSON.stringify(Object.fromEntries(least))}`);
    assert.deepEqual(faults, []);

    // On the tightest table of each look, a finger on Guests reaches the field and the count typed is what the main PC keeps.
    let wanted = 9;
    for (const [look, { table }] of tightest) {
      for (const [width, height] of [[1366, 768], [1280, 800]] as const) {
        const page = await station.newPage({ hasTouch: true, viewport: { width, height } });
        await openCashierControl(page, 'u-cashier', look);
        if (look === 'classic') await tableCard(page, table).click({ timeout: 60_000 });
        else await page.getByRole('button', { name: new RegExp(`^${table}\\b`) }).first().click({ timeout: 60_000 });
        const field = panel(page).getByRole('textbox', { name: 'Guests' });
        await field.waitFor({ timeout: 60_000 });
        const at = `${look} ${table} ${width}×${height}`;
        assert.ok(await reachable(field), `Guests cannot be pressed: ${at}`);
        await field.tap();
        await page.keyboard.type(String(wanted));
        await page.keyboard.press('Enter');
        if (look === 'modern') {
          const save = panel(page).getByRole('button', { name: 'Save customer details' });
          assert.ok(await reachable(save), `Save customer details cannot be pressed: ${at}`);
          await save.tap();
        }
        const id = busy.find((o) => o.tableName === table)!.id;
        const count = wanted;
        await eventually(async () => ((await owner.get(`/api/v1/orders/${id}`)).body as { guests: number }).guests, (g) => g === count);
        await screenshot(page, `fit-panel-guests-${look}-${table}-${width}x${height}`);
        await page.context().close();
        wanted += 1;
      }
    }
  });

  it('on touch the guest counts and the quantity stepper of the item options dialog are a finger wide and high', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    for (const look of ['classic', 'modern'] as const) {
      const page = await station.newPage({ hasTouch: true });
      await openCashierControl(page, 'u-cashier', look);
      if (look === 'classic') await tableCard(page, 'T2').click({ timeout: 60_000 });
      else await page.getByRole('button', { name: /^T2\b/ }).click({ timeout: 60_000 });
      await panel(page).getByRole('textbox', { name: 'Guests' }).waitFor({ timeout: 60_000 });
      for (const [width, height] of SCREEN_SIZES) {
        await resizeTo(page, width, height);
        const at = `${look} ${width}×${height}`;
        const tt = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')) || 0);
        assert.ok(tt >= 40, `touch target ${tt} ${at}`);
        const big = async (target: Locator, name: string) => {
          const box = await boxOf(target);
          assert.ok(box.width >= tt - 0.5 && box.height >= tt - 0.5, `${name} is ${Math.round(box.width)}×${Math.round(box.height)}, under ${tt} px ${at}`);
          assert.ok(await reachable(target), `${name} is covered ${at}`);
        };

        const opener = panel(page).getByRole('button', { name: 'Choose the number of guests' });
        await opener.tap();
        const list = page.getByRole('listbox', { name: 'Number of guests' });
        await list.waitFor();
        for (const option of await list.getByRole('option').all()) await big(option, `guest count ${await option.textContent()}`);
        const [listBox, fieldBox] = await Promise.all([boxOf(list), boxOf(panel(page).getByRole('textbox', { name: 'Guests' }))]);
        assert.ok(listBox.bottom <= fieldBox.top + 0.5 && listBox.left >= 0 && listBox.right <= width, `the list leaves its place ${at}`);
        await screenshot(page, `fit-touch-guests-${look}-${width}x${height}`);
        await opener.tap();
        await list.waitFor({ state: 'detached' });

        await page.getByTitle('Paneer Tikka', { exact: true }).first().tap();
        const dialog = page.getByRole('dialog', { name: /Paneer Tikka/ });
        await dialog.waitFor();
        await big(dialog.getByRole('textbox', { name: 'Quantity' }), 'the quantity box');
        await big(dialog.getByRole('button', { name: 'More', exact: true }), 'More');
        await big(dialog.getByRole('button', { name: 'Less', exact: true }), 'Less');
        await dialog.getByRole('button', { name: 'More', exact: true }).tap();
        assert.equal(await dialog.getByRole('textbox', { name: 'Quantity' }).inputValue(), '2', at);
        await screenshot(page, `fit-touch-options-${look}-${width}x${height}`);
        await dialog.getByRole('button', { name: 'Cancel', exact: true }).tap();
        await dialog.waitFor({ state: 'detached' });
      }
      await page.context().close();
    }
  });

  it('on a short touch window the people rows scroll in a box a row high at least, and the row being typed in stays in sight with the keyboard open', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    type Listed = { orderType: string; tableName: string | null; bill: unknown; status: string; items: unknown[] };
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).filter((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName);
    const busiest = busy.reduce((a, b) => (b.items.length > a.items.length ? b : a)).tableName!;
    const page = await station.newPage({ hasTouch: true, viewport: { width: 1366, height: 520 } });
    await openCashierControl(page, 'u-cashier', 'modern');
    await page.getByRole('button', { name: new RegExp(`^${busiest}\\b`) }).first().click({ timeout: 60_000 });
    const note = panel(page).getByRole('textbox', { name: 'KOT note' });
    await note.waitFor({ timeout: 60_000 });
    await note.tap();
    await afterPageTimers(page, 900);
    const tt = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--tt')) || 0);
    const box = await panel(page).locator('.order-panel__people').evaluate((el) => ({ height: el.clientHeight, content: el.scrollHeight }));
    assert.ok(box.height >= tt - 0.5, `the people box has ${box.height} px, under a touch row of ${tt}`);
    assert.ok(box.content > box.height, `the test wants a window too short for the people rows: ${JSON.stringify(box)}`);
    const room = await panelRoom(page);
    for (const part of room.parts) assert.ok(part.part === 'dish card' || part.shown >= part.box.height - 0.5, `${part.part} shows ${Math.round(part.shown)} of ${Math.round(part.box.height)} px`);
    assert.ok(room.dishes.firstWhole, 'the first dish does not show whole');
    assert.ok(await reachable(note), 'the KOT note being typed in is out of sight');
    for (const action of await panel(page).locator('.go-area button').all()) assert.ok(await reachable(action), `${await action.textContent()} is covered`);
    await page.keyboard.type('No onion');
    assert.equal(await note.inputValue(), 'No onion');
    assert.ok(await reachable(note), 'the KOT note went out of sight while typed in');
    await screenshot(page, 'fit-panel-short-touch-1366x520');
    await page.context().close();
  });
});
