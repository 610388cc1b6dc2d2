import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, SCREEN_SIZES, screenshot } from '../lib/browser.ts';
import { boxOf, cutTexts, hiddenParts, lineCount, panelRoom, reachable } from '../lib/measure.ts';
import { artifactsDir } from '../lib/paths.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';
import { control, RELAY } from '../lib/relays.ts';
import { openCashierControl, pairedStation, signIn } from '../lib/station.ts';

// What a cashier can read and reach at the till's 1366×768 (and 1920×1080),
// with the development main PC's demo and large restaurants: every check
// measures a box, a cut text or a covered point.

const NOW = '2026-12-14T07:30:00Z';
const LONG_NAME = 'Venkatanarasimharajuvaripeta Srinivasa Raghavendra';

const nav = (page: Page, name: string) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name, exact: true });
const tab = (page: Page, name: string) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
const tableCard = (page: Page, name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });

/** An order taken and sent to the kitchen by the API, as another station would. */
async function sentOrder(api: StaffApi, body: Record<string, unknown>) {
  const order = await openOrder(api, body);
  return (await api.post(`/api/v1/orders/${order.id}/send`, { expectedVersion: order.version })).body.order;
}

/** Whether the browser draws its own clear mark in a search box that has ours (ours hidden for the look). */
async function browserClearMark(page: Page, search: Locator): Promise<boolean> {
  // Found by CSS: a hidden button leaves the accessibility tree.
  const ours = search.locator('xpath=..').locator('button[aria-label="Clear search"]');
  await ours.evaluate((b: HTMLElement) => (b.style.visibility = 'hidden'));
  const clip = await search.evaluate((e) => {
    const r = e.getBoundingClientRect();
    return { x: r.right - 44, y: r.top + 2, width: 40, height: r.height - 4 };
  });
  const shown = await page.screenshot({ clip });
  const off = await page.addStyleTag({ content: "input[type='search']::-webkit-search-cancel-button { display: none !important; }" });
  const bare = await page.screenshot({ clip });
  await off.evaluate((n) => (n as Element).remove());
  await ours.evaluate((b: HTMLElement) => (b.style.visibility = ''));
  return !shown.equals(bare);
}

// What staff read on a tile to find an order: its amount, number and times.
const TILE_WHOLE = /₹[\d,]+\.\d\d|#\d+|\d+h \d+m|\d+ min|\d{1,2}:\d\d\s?[ap]m/giu;

/** What the tiles on screen fail to show: a cut amount, number or time, a second line run into the bar below it, a foot out of the card. */
async function tileFaults(page: Page): Promise<string[]> {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const cut = await hiddenParts(page, '.tcard__line', TILE_WHOLE);
  const crowded = await page.locator('.tcard').evaluateAll((cards) =>
    cards.flatMap((card) => {
      const line = card.querySelector('.tcard__line');
      const foot = card.querySelector('.tcard__foot')!.getBoundingClientRect();
      const below = card.querySelector('.ksteps')?.getBoundingClientRect() ?? foot;
      const box = card.getBoundingClientRect();
      const faults: string[] = [];
      if (line && line.getBoundingClientRect().bottom > below.top + 0.5) faults.push(`${card.getAttribute('title') ?? line.textContent}: its line runs into the bar below`);
      if (foot.bottom > box.bottom - 1.5) faults.push(`${line?.textContent}: the foot leaves the card`);
      return faults;
    }),
  );
  return [...cut.map((text) => `${text} is cut`), ...crowded];
}

describe('the till at 1366×768', () => {
  const station = pairedStation();

  it('with the large restaurant, order numbers, pills and floor names stay whole in both layouts', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const classic = await station.newPage();
    await openCashierControl(classic, 'u-cashier', 'classic');
    await tableCard(classic, 'A1').waitFor({ timeout: 60_000 });

    // The floor strip keeps its tiles: at least 154 px wide, the icon above a readable name.
    const floors = classic.getByRole('group', { name: 'Floors' }).getByRole('button');
    assert.deepEqual(await floors.evaluateAll((tiles) => tiles.map((t) => t.getAttribute('aria-label'))), ['All', 'Ground Floor (AC)', 'First Floor (AC)', 'Terrace (non-AC)']);
    const strip = await boxOf(classic.getByRole('group', { name: 'Floors' }));
    for (const tile of await floors.all()) {
      const [box, icon, label] = await Promise.all([boxOf(tile), boxOf(tile.locator('svg').first()), boxOf(tile.locator('.seg__label'))]);
      assert.ok(box.width >= 154 && box.height >= 56, `floor tile ${JSON.stringify(box)}`);
      assert.ok(box.bottom <= strip.bottom + 0.5, `the strip shows ${Math.round(strip.height)} px of a ${Math.round(box.height)} px tile`);
      assert.ok(label.height > 0 && label.bottom <= box.bottom && icon.bottom <= label.top + 1, 'the name under its icon, inside the tile');
    }
    assert.deepEqual(await cutTexts(classic, '.seg__label'), []);

    for (const [width, height] of SCREEN_SIZES) {
      await resizeTo(classic, width, height);
      await tab(classic, 'Dine-in').click();
      await tableCard(classic, 'A1').waitFor();
      assert.deepEqual(await cutTexts(classic, '.tcard__pill-text'), [], `dine-in pills at ${width}`);
      await screenshot(classic, `fit-classic-dine-in-${width}x${height}`);
      for (const kind of ['Takeaway', 'Delivery']) {
        await tab(classic, kind).click();
        await classic.getByRole('heading', { name: `${kind} orders` }).waitFor();
        const tiles = classic.locator('.tcard__name', { hasText: new RegExp(`^${kind} #`, 'i') });
        await tiles.first().waitFor();
        const names = await tiles.allTextContents();
        assert.equal(new Set(names).size, names.length, 'every order tile has its own name');
        assert.deepEqual(await hiddenParts(classic, '.tcard__name', /#\d+/), [], `${kind} order numbers at ${width}`);
        assert.deepEqual(await cutTexts(classic, '.tcard__pill-text'), [], `${kind} pills at ${width}`);
        await screenshot(classic, `fit-classic-${kind.toLowerCase()}-${width}x${height}`);
      }
    }
    await classic.context().close();

    const modern = await station.newPage();
    await openCashierControl(modern, 'u-owner', 'modern');
    for (const [width, height] of SCREEN_SIZES) {
      await resizeTo(modern, width, height);
      await nav(modern, 'Home').click();
      await modern.getByRole('button', { name: /^A1\b/ }).waitFor({ timeout: 60_000 });
      await afterPageTimers(modern, 300);
      assert.deepEqual(await hiddenParts(modern, '.tcard__name', /#\d+/), [], `Home grid at ${width}`);
      assert.deepEqual(await cutTexts(modern, '.tcard__pill-text'), [], `Home pills at ${width}`);
      await nav(modern, 'Orders').click();
      await modern.getByRole('group', { name: 'Boxes and orders' }).waitFor();
      await afterPageTimers(modern, 300);
      assert.deepEqual(await hiddenParts(modern, '.tcard__name', /#\d+/), [], `Orders page at ${width}`);
      assert.deepEqual(await cutTexts(modern, '.tcard__pill-text'), [], `Orders page pills at ${width}`);
      await screenshot(modern, `fit-modern-orders-${width}x${height}`);
    }
    await modern.context().close();
  });

  it('table, box and order tiles keep their amount, order number and time whole on every screen, mouse and touch, with the large restaurant', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    // A box order whose customer's name has to give way to the number and the time.
    await openOrder(owner, { orderType: 'takeaway', source: 'direct', customerName: LONG_NAME, customerPhone: '9876543210', items: [{ menuItemId: 'it-1', quantity: 1 }] });
    const sizes = [[1366, 768], [1280, 800], [1920, 1080]] as const;
    for (const look of ['classic', 'modern'] as const) {
      for (const touch of [false, true]) {
        const page = await station.newPage({ hasTouch: touch });
        await openCashierControl(page, 'u-owner', look);
        await page.locator('.tcard').first().waitFor({ timeout: 60_000 });
        const screens: [string, () => Promise<unknown>][] =
          look === 'classic'
            ? [
                ['dine-in', () => tab(page, 'Dine-in').click()],
                ['floor', () => page.getByRole('group', { name: 'Floors' }).getByRole('button', { name: 'First Floor (AC)' }).click()],
                ['takeaway', () => tab(page, 'Takeaway').click()],
                ['delivery', () => tab(page, 'Delivery').click()],
              ]
            : [
                ['home', async () => {
                  await nav(page, 'Home').click();
                  await page.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'All', exact: true }).click();
                }],
                ['bill-requested', () => page.getByRole('combobox', { name: 'Order State' }).selectOption({ label: 'Bill requested' })],
                ['floor', async () => {
                  await page.getByRole('combobox', { name: 'Order State' }).selectOption('all');
                  await page.getByRole('group', { name: 'Show' }).getByRole('button', { name: 'Terrace (non-AC)' }).click();
                }],
                ['orders', () => nav(page, 'Orders').click()],
              ];
        const faults: string[] = [];
        let tiles = 0;
        for (const [width, height] of sizes) {
          await resizeTo(page, width, height);
          for (const [name, show] of screens) {
            await show();
            await page.locator('.tcard').first().waitFor();
            tiles += await page.locator('.tcard__line').count();
            faults.push(...(await tileFaults(page)).map((f) => `${look} ${touch ? 'touch' : 'mouse'} ${name} ${width}×${height}: ${f}`));
            if (width !== 1280 && name !== 'floor') await screenshot(page, `fit-tiles-${look}-${touch ? 'touch' : 'mouse'}-${name}-${width}x${height}`);
          }
        }
        assert.ok(tiles > 100, `only ${tiles} tiles measured`);
        assert.deepEqual(faults, []);
        await page.context().close();
      }
    }
  });

  it('the guests list opens above the field, whole and pressable, and the count pressed is what the main PC keeps', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const cashier = await staffApi('priya');
    const guestsOnT2 = async () => {
      const floors = (await cashier.get('/api/v1/floors?kind=all')).body as { tables: { id: string; openOrder: { id: string } | null }[] }[];
      const open = floors.flatMap((f) => f.tables).find((tb) => tb.id === 't-hall-2')!.openOrder!;
      return ((await cashier.get(`/api/v1/orders/${open.id}`)).body as { guests: number | null }).guests;
    };
    const sizes = [[1366, 768], [1280, 800], [1920, 1080]] as const;
    let count = 3;
    for (const look of ['classic', 'modern'] as const) {
      for (const touch of [false, true]) {
        const page = await station.newPage({ hasTouch: touch });
        await openCashierControl(page, 'u-cashier', look);
        if (look === 'classic') await tableCard(page, 'T2').click({ timeout: 60_000 });
        else await page.getByRole('button', { name: /^T2\b/ }).click({ timeout: 60_000 });
        const field = panel(page).getByRole('textbox', { name: 'Guests' });
        await field.waitFor({ timeout: 60_000 });
        for (const [width, height] of sizes) {
          await resizeTo(page, width, height);
          const at = `${look} ${touch ? 'touch' : 'mouse'} ${width}×${height}`;
          await field.scrollIntoViewIfNeeded();
          const opener = panel(page).getByRole('button', { name: 'Choose the number of guests' });
          if (touch) await opener.tap();
          else await opener.click();
          const list = page.getByRole('listbox', { name: 'Number of guests' });
          await list.waitFor();
          const options = list.getByRole('option');
          assert.equal(await options.count(), 24, at);
          const [listBox, fieldBox] = await Promise.all([boxOf(list), boxOf(field)]);
          assert.ok(listBox.bottom <= fieldBox.top + 0.5, `the list does not open above the field ${at}: ${JSON.stringify({ listBox, fieldBox })}`);
          assert.ok(listBox.top >= 0 && listBox.left >= 0 && listBox.right <= width, `the list leaves the window ${at}`);
          const tops = await options.evaluateAll((all) => all.map((o) => Math.round(o.getBoundingClientRect().top)));
          assert.deepEqual(tops.slice(0, 5).map((top) => top - tops[0]), [0, 0, 0, 0, 0], `five counts to a row ${at}`);
          assert.ok(tops[5] > tops[0], `more than five counts on the first row ${at}`);
          // The four corners of the list, and the count to be pressed.
          for (const n of ['1', '5', '25', '50', String(count)]) {
            assert.ok(await reachable(list.getByRole('option', { name: n, exact: true })), `${n} cannot be pressed ${at}`);
          }
          if (width === 1366 || width === 1920) await screenshot(page, `fit-guests-list-${look}-${touch ? 'touch' : 'mouse'}-${width}x${height}`);
          const choice = list.getByRole('option', { name: String(count), exact: true });
          if (touch) await choice.tap();
          else await choice.click();
          await list.waitFor({ state: 'detached' });
          assert.equal(await field.inputValue(), String(count), at);
          if (look === 'modern') await panel(page).getByRole('button', { name: 'Save customer details' }).click();
          const wanted = count;
          await eventually(guestsOnT2, (guests) => guests === wanted);
          count += 1;
        }
        await page.context().close();
      }
    }
  });

  it('a Modern delivery order keeps its dishes within reach, those with an option line too, the payment choice in squares beside the delivery person', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const cashier = await staffApi('priya');
    const items = [
      { menuItemId: 'it-paneer-tikka', quantity: 1, modifierIds: ['mod-medium'] },
      { menuItemId: 'it-butter-naan', quantity: 1 },
      { menuItemId: 'it-samosa', quantity: 1 },
      { menuItemId: 'it-masala-chai', quantity: 1, modifierIds: ['mod-sugar-less'] },
    ];
    const delivery = await openOrder(cashier, { orderType: 'delivery', source: 'direct', customerName: 'Kavya Menon', customerPhone: '9876500001', deliveryAddress: '12 MG Road', items });
    const [rider] = (await cashier.get('/api/v1/delivery-persons')).body as { id: string; name: string }[];
    assert.equal((await cashier.post(`/api/v1/orders/${delivery.id}/delivery-person`, { expectedVersion: delivery.version, deliveryPersonId: rider.id })).status, 200);

    const page = await station.newPage();
    await openCashierControl(page, 'u-cashier', 'modern');
    await nav(page, 'Orders').click();
    await page.getByRole('button', { name: new RegExp(`#${delivery.orderNumber}`) }).first().click();
    const person = panel(page).getByRole('combobox', { name: 'Delivery person' });
    await person.waitFor({ timeout: 60_000 });
    assert.equal(await person.inputValue(), rider.id);

    const choice = panel(page).getByRole('radiogroup', { name: 'Payment collection' });
    const personBox = await boxOf(person);
    for (const option of await choice.getByRole('radio').all()) {
      const box = await boxOf(option);
      assert.ok(Math.abs(box.width - box.height) <= 2 && box.width <= 56, `a compact square, not ${Math.round(box.width)}×${Math.round(box.height)}`);
      assert.ok(Math.abs(box.top + box.height / 2 - (personBox.top + personBox.height / 2)) <= 8, 'on the delivery person’s line');
    }
    // Each of the four dishes shows whole and can be pressed, scrolled to inside the order card where its room is short;
    // the people rows, the total and the actions keep their room.
    const rows = panel(page).locator('.dish-row');
    assert.equal(await rows.count(), 4);
    await panel(page).locator('.dish-row__mods').first().waitFor();
    for (const [width, height] of [[1366, 768], [1280, 800], [1920, 1080]] as const) {
      await resizeTo(page, width, height);
      const room = await panelRoom(page);
      for (const part of room.parts) assert.ok(part.part === 'dish card' || part.shown >= part.box.height - 0.5, `${part.part} shows ${Math.round(part.shown)} of ${Math.round(part.box.height)} px at ${width}`);
      assert.deepEqual(room.controls.filter((c) => !c.whole || !c.reachable).map((c) => c.name), [], `cut or covered at ${width}`);
      assert.ok(room.dishes.scrolls && room.dishes.lastWhole && room.dishes.lastReachable, `the last dish cannot be reached at ${width}`);
      for (const row of await rows.all()) {
        await row.scrollIntoViewIfNeeded();
        const more = row.getByRole('button', { name: /^Increase / });
        assert.ok(await reachable(more), `${await row.locator('.dish-row__title').textContent()} cannot be pressed at ${width}`);
      }
      if (width !== 1280) await screenshot(page, `fit-modern-delivery-order-${width}x${height}`);
    }
    await page.context().close();
  });

  it('the POS Report prints from the Classic dialog and from the Modern Reports page', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ now: NOW, frozen: true });
    mkdirSync(artifactsDir, { recursive: true });
    const printed = async (page: Page, name: string) => {
      const path = join(artifactsDir, `${name}.pdf`);
      await page.pdf({ path });
      execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', '-singlefile', path, join(artifactsDir, name)]);
      return execFileSync('pdftotext', [path, '-']).toString();
    };
    for (const look of ['classic', 'modern'] as const) {
      const page = await station.newPage({ timezoneId: 'Asia/Kolkata' });
      await page.clock.setFixedTime(new Date(NOW));
      await openCashierControl(page, 'u-owner', look);
      if (look === 'classic') await page.getByRole('button', { name: 'POS Report' }).click();
      else await nav(page, 'Reports').click();
      const summary = page.getByRole('region', { name: 'Sales summary' });
      await summary.getByText('2026-12-01 to 2026-12-14 · all staff').waitFor({ timeout: 60_000 });
      await summary.getByRole('region', { name: 'Daily sales' }).getByRole('row').nth(8).waitFor();
      const text = await printed(page, `fit-${look}-report-print`);
      for (const words of ['Sales summary', 'Daily sales', '₹25,252.00']) assert.ok(text.includes(words), `${look}: "${words}" on paper; printed: ${JSON.stringify(text.slice(0, 120))}`);
      await page.context().close();
    }
  });

  it('the kitchen bar keeps every section tab and its 42 px buttons; card heads and notes stay inside the card', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const cashier = await staffApi('priya');
    const [swiggy] = (await cashier.get('/api/v1/delivery-platforms')).body as { id: string }[];
    const note = 'Nochilliesatallpleasethechildisallergictoeverythingspicy';
    await sentOrder(cashier, { orderType: 'delivery', platformId: swiggy.id, platformOrderNo: '4521786903', items: [{ menuItemId: 'it-dal-makhani', quantity: 1, notes: note }] });

    // A kitchen-only user on this Cashier PC gets the Kitchen display.
    const page = await station.newPage();
    await page.goto(`${PAGE_ORIGIN}/`);
    await signIn(page, 'u-kitchen');
    await page.getByRole('heading', { name: 'Kitchen', exact: true }).waitFor({ timeout: 60_000 });
    const ticket = page.getByRole('article').filter({ hasText: note.slice(0, 20) });
    await ticket.waitFor({ timeout: 60_000 });
    for (const [width, height] of [[1366, 768], [1100, 800]] as const) {
      await resizeTo(page, width, height);
      const sections = page.getByRole('group', { name: 'Kitchen section' });
      const band = await boxOf(sections);
      for (const chip of await sections.getByRole('button').all()) {
        const box = await boxOf(chip);
        assert.ok(box.left >= band.left - 0.5 && box.right <= band.right + 0.5 && box.bottom <= band.bottom + 0.5, `${await chip.textContent()} out of sight at ${width}`);
        assert.ok(await reachable(chip), `${await chip.textContent()} covered at ${width}`);
      }
      for (const name of ['Back to start', 'Sign out']) {
        const box = await boxOf(page.getByRole('banner').getByRole('button', { name, exact: true }));
        assert.ok(box.width >= 42 && box.height >= 42, `${name} is ${Math.round(box.width)}×${Math.round(box.height)} at ${width}`);
      }
      assert.deepEqual(await hiddenParts(page, '.kcard__place', /#\d+/), [], `platform numbers at ${width}`);
      const [card, noteBox] = await Promise.all([boxOf(ticket), boxOf(ticket.locator('.kline__note'))]);
      assert.ok(noteBox.right <= card.right, `the note runs ${Math.round(noteBox.right - card.right)} px past the card at ${width}`);
    }
    await resizeTo(page, 1366, 768);
    await screenshot(page, 'fit-kitchen-1366x768');

    // The menu stock panel's lowest row stays clear of the keyboard launcher.
    await page.getByRole('button', { name: /^Stock/ }).click();
    const stock = page.getByRole('dialog', { name: 'Menu stock' });
    await stock.getByRole('list', { name: 'Items' }).evaluate((list) => (list.scrollTop = list.scrollHeight));
    await afterPageTimers(page, 300);
    const lowest = stock.getByRole('listitem').last().getByRole('button');
    assert.ok(await reachable(lowest, 0.95, 0.9), 'the launcher covers the lowest stock button');
    await screenshot(page, 'fit-kitchen-stock-1366x768');
    await page.context().close();
  });

  it('the Swiggy/Zomato panel keeps a new order’s Accept in view, and is not there for a waiter', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    await control(station.mainPc, 'POST', '/dev/online-orders', {
      platform: 'swiggy',
      items: [
        { menuItemId: 'it-samosa', quantity: 2 },
        { menuItemId: 'it-dal-makhani', quantity: 1 },
      ],
      displayNo: '101',
      customerName: 'Early Bird',
    });
    const page = await station.newPage();
    page.on('dialog', (d) => void d.accept());
    await openCashierControl(page, 'u-cashier', 'classic');
    await tab(page, 'Delivery').click();
    const online = page.getByRole('region', { name: 'Swiggy and Zomato orders' });
    const accept = online.getByRole('button', { name: 'Accept' });
    await accept.waitFor({ timeout: 60_000 });
    const [area, acceptBox, prep] = await Promise.all([boxOf(online), boxOf(accept), boxOf(online.getByRole('combobox', { name: 'Preparation time' }))]);
    assert.ok(acceptBox.bottom <= area.bottom + 0.5 && prep.bottom <= area.bottom + 0.5, 'Accept and the preparation time lie below the panel’s edge');
    assert.ok(await reachable(accept), 'Accept is covered');
    await screenshot(page, 'fit-online-new-order-1366x768');

    const waiter = await station.newPage();
    await openCashierControl(waiter, 'u-waiter', 'classic');
    await tab(waiter, 'Delivery').click();
    await waiter.getByRole('group', { name: 'Delivery boxes' }).waitFor({ timeout: 60_000 });
    await afterPageTimers(waiter, 1000);
    assert.equal(await waiter.getByRole('region', { name: 'Swiggy and Zomato orders' }).count(), 0);
    assert.equal(await waiter.getByText('You do not have the permission for this', { exact: false }).count(), 0);
    await screenshot(waiter, 'fit-online-waiter-1366x768');
    await page.context().close();
    await waiter.context().close();
  });

  it('Merge Tables lists the opened table ticked and its clear mark clears; menu tiles of a billed order look disabled', async (t) => {
    if (station.skip(t)) return;
    await station.reset();
    const page = await station.newPage();
    await openCashierControl(page, 'u-cashier', 'classic');
    await tableCard(page, 'T2').click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Merge Table' }).click();
    const dialog = page.getByRole('dialog', { name: 'Merge Tables' });
    const list = dialog.getByRole('list', { name: 'Tables with an open order' });
    await list.waitFor({ timeout: 60_000 });
    const mine = list.getByRole('checkbox', { name: 'Select T2' });
    assert.equal(await mine.isChecked(), true);
    await list.getByRole('checkbox', { name: 'Select T5' }).check();
    await dialog.getByText(/^T2 \+ T5 · /).waitFor();
    await mine.uncheck();
    await dialog.getByText('Tick two or more tables.').waitFor();
    const rows = await list.getByRole('checkbox').count();
    const search = dialog.getByRole('searchbox', { name: 'Search tables' });
    await search.fill('T9');
    assert.equal(await list.getByRole('checkbox').count(), 1);
    assert.equal(await browserClearMark(page, search), false, 'the browser draws a second clear mark');
    await screenshot(page, 'fit-merge-tables-1366x768');
    await dialog.getByRole('button', { name: 'Clear search' }).click();
    assert.equal(await search.inputValue(), '');
    assert.equal(await list.getByRole('checkbox').count(), rows);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await page.context().close();

    // Modern: T7's order is billed: the menu takes no taps, and its tiles say so.
    const modern = await station.newPage();
    await openCashierControl(modern, 'u-cashier', 'modern');
    await modern.getByRole('button', { name: /^T7\b/ }).click({ timeout: 60_000 });
    await panel(modern).getByText('Table T7').waitFor();
    const tile = modern.getByTitle('Butter Naan', { exact: true });
    await tile.waitFor();
    assert.equal(await tile.isDisabled(), true);
    const look = await tile.evaluate((el) => ({ opacity: Number(getComputedStyle(el).opacity), filter: getComputedStyle(el).filter }));
    assert.ok(look.opacity <= 0.7 || look.filter !== 'none', `a disabled tile drawn as enabled: ${JSON.stringify(look)}`);
    const menuSearch = modern.getByRole('searchbox', { name: 'Search menu' });
    await menuSearch.fill('naan');
    assert.equal(await browserClearMark(modern, menuSearch), false, 'the menu search shows two clear marks');
    await screenshot(modern, 'fit-modern-billed-menu-1366x768');
    await modern.context().close();
  });

  it('the Modern toast shows over the page and moves nothing; the people rows keep the phone; category names are not cut; new customer keeps its title', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const page = await station.newPage();
    await openCashierControl(page, 'u-owner', 'modern');
    await nav(page, 'Menu').click();
    const search = page.getByRole('searchbox', { name: 'Search menu' });
    await search.waitFor({ timeout: 60_000 });
    // Category names take two lines where one is not enough, never an ellipsis.
    assert.deepEqual(await cutTexts(page, '.menu-cat__name'), []);
    const searchAt = await boxOf(search);
    await page.locator('.item-tile').first().click();
    const toast = page.getByRole('alert').filter({ hasText: 'Pick a table on Home to add items to it.' });
    await toast.waitFor();
    // A note at the top centre over the page: the page stays where it was, and presses reach it.
    const [toastBox, middle] = await Promise.all([boxOf(toast), boxOf(page.locator('.modern__middle'))]);
    assert.equal((await boxOf(search)).top, searchAt.top, 'the toast pushed the page down');
    assert.ok(Math.abs((toastBox.left + toastBox.right) / 2 - (middle.left + middle.right) / 2) <= 2 && toastBox.top - middle.top <= 16, `the toast is not at the top centre: ${JSON.stringify(toastBox)}`);
    for (const [fx, fy] of [[0.5, 0.5], [0.95, 0.5]]) assert.ok(await reachable(search, fx, fy), 'the search box is covered');
    await screenshot(page, 'fit-modern-toast-1366x768');

    // A long name in the people rows ends in an ellipsis; the phone beside it shows whole.
    const owner = await staffApi('anita');
    await openOrder(owner, { orderType: 'dine_in', tableId: 't-ground-2', guests: 2, customerName: LONG_NAME, customerPhone: '9876543210', items: [] });
    await nav(page, 'Home').click();
    await page.getByRole('button', { name: /^A2\b/ }).click({ timeout: 60_000 });
    const person = panel(page).locator('.people__person');
    await person.waitFor({ timeout: 60_000 });
    assert.deepEqual(await hiddenParts(page, '.people__person', /9876543210/), [], 'the phone is clipped');
    const name = person.locator('strong');
    assert.equal(await name.evaluate((el) => getComputedStyle(el).textOverflow), 'ellipsis');
    assert.ok(await name.evaluate((el) => el.scrollWidth > el.clientWidth), 'the long name is shortened');
    await screenshot(page, 'fit-modern-people-1366x768');

    // New customer with an error: scrolled down to its buttons, the title is still in sight.
    await panel(page).getByRole('button', { name: 'Change customer details' }).click();
    await panel(page).getByRole('button', { name: 'Choose a saved customer' }).click();
    await page.getByRole('dialog', { name: 'Choose customer' }).getByRole('button', { name: 'New customer' }).click();
    const form = page.getByRole('dialog', { name: 'New customer' });
    await form.getByLabel('Name').fill('Kiran');
    await form.getByLabel('Email').fill('not-an-email');
    await form.getByRole('button', { name: 'Save customer' }).click();
    await form.getByText('Check the marked fields and try again.').waitFor({ timeout: 60_000 });
    await form.getByRole('button', { name: 'Save customer' }).scrollIntoViewIfNeeded();
    const title = form.getByRole('heading', { name: 'New customer' });
    const titleBox = await boxOf(title);
    assert.ok(titleBox.top >= 0 && titleBox.bottom <= 768, `the title is out of sight at ${Math.round(titleBox.top)}`);
    assert.ok(await reachable(title), 'the title is covered');
    assert.ok(await reachable(form.getByRole('button', { name: 'Save customer' })));
    await screenshot(page, 'fit-new-customer-error-1366x768');
    await page.context().close();
  });

  it('bills tables keep invoice numbers and times on one line beside long customer names', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    for (const customerName of [LONG_NAME, 'Sri Sathya Sai Baba Lakshmi Narasimha Enterprises Pvt Ltd']) {
      const order = await sentOrder(owner, { orderType: 'takeaway', source: 'direct', customerName, customerPhone: '9876543210', items: [{ menuItemId: 'it-1', quantity: 1 }] });
      const billed = await owner.post(`/api/v1/orders/${order.id}/bill`, { requestId: randomUUID(), expectedVersion: order.version, serviceCharge: false });
      assert.equal(billed.status, 200, JSON.stringify(billed.body));
    }
    const page = await station.newPage();
    await openCashierControl(page, 'u-owner', 'modern');
    await nav(page, 'Bills').click();
    const rows = page.locator('.bills-table').first().locator('tbody tr');
    await rows.filter({ hasText: LONG_NAME }).waitFor({ timeout: 60_000 });
    for (const row of (await rows.all()).slice(0, 6)) {
      const [invoice, time] = [row.locator('td').nth(2), row.locator('td').nth(8)];
      assert.equal(await lineCount(invoice), 1, `invoice ${await invoice.textContent()} broken over lines`);
      assert.equal(await lineCount(time), 1, `time ${await time.textContent()} broken over lines`);
    }
    await screenshot(page, 'fit-modern-bills-1366x768');
    await page.context().close();
  });

  it('the number pad reads its title; the docked launcher leaves the last table reachable', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const page = await station.newPage({ hasTouch: true });
    await page.goto(`${PAGE_ORIGIN}/`);
    const pin = page.getByLabel('PIN', { exact: true });
    await pin.waitFor({ timeout: 60_000 });
    await pin.tap();
    const pad = page.getByRole('dialog', { name: 'On-screen keyboard' });
    await pad.waitFor();
    await afterPageTimers(page, 600);
    assert.deepEqual(await cutTexts(page, '.vkb__title'), []);
    await screenshot(page, 'fit-number-pad-1366x768');
    await page.context().close();

    const classic = await station.newPage();
    await openCashierControl(classic, 'u-cashier', 'classic');
    await tableCard(classic, 'A1').waitFor({ timeout: 60_000 });
    const grid = classic.getByRole('group', { name: 'Tables' });
    await grid.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await afterPageTimers(classic, 300);
    // The first column's last card: its lower left corner is where the launcher docks.
    const cards = grid.getByRole('button');
    const lefts = await cards.evaluateAll((all) => all.map((c) => Math.round(c.getBoundingClientRect().left)));
    const firstColumn = lefts.map((left, i) => [left, i]).filter(([left]) => left === Math.min(...lefts));
    const last = cards.nth(firstColumn.at(-1)![1]);
    assert.ok(await reachable(last, 0.1, 0.9), 'the launcher covers the last card of the first column');
    await screenshot(classic, 'fit-classic-grid-end-1366x768');
    await classic.context().close();
  });

  // Last: it leaves this PC unpaired.
  it('on a narrow touch window the phone keyboard leaves the sign-in and pairing fields in view', async (t) => {
    if (station.skip(t)) return;
    const page = await station.newPage({ viewport: { width: 500, height: 820 }, hasTouch: true });
    await page.goto(`${PAGE_ORIGIN}/`);
    const keyboard = page.getByRole('dialog', { name: 'On-screen keyboard' });
    const clearOfKeyboard = async (field: Locator, name: string) => {
      await field.tap();
      await keyboard.waitFor();
      // Insets follow 450 ms after the last press; the scroll comes after them.
      await afterPageTimers(page, 900);
      const [box, keys] = await Promise.all([boxOf(field), boxOf(keyboard)]);
      assert.ok(box.bottom <= keys.top, `${name} ends at ${Math.round(box.bottom)}, under the keyboard from ${Math.round(keys.top)}`);
      assert.ok(await reachable(field), `${name} is covered`);
    };
    await page.getByRole('button', { name: 'Sign in with username & password' }).tap({ timeout: 60_000 });
    await clearOfKeyboard(page.getByLabel('Username'), 'the user name');
    await clearOfKeyboard(page.getByLabel('Password'), 'the password');
    await screenshot(page, 'fit-narrow-sign-in-500x820');

    assert.equal((await fetch(`${RELAY}/kesta/forget`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })).status, 200);
    await page.reload();
    const host = page.getByLabel('Main PC address');
    await host.waitFor({ timeout: 60_000 });
    await clearOfKeyboard(host, 'the address');
    await screenshot(page, 'fit-narrow-address-500x820');
    await host.fill('127.0.0.1');
    await page.getByLabel('Port').fill(String(station.mainPc.port));
    await page.getByRole('button', { name: 'Connect' }).click();
    await page.getByRole('group', { name: 'Security code' }).waitFor({ timeout: 60_000 });
    await clearOfKeyboard(page.getByLabel('Pairing code'), 'the pairing code');
    await screenshot(page, 'fit-narrow-code-500x820');
    await page.context().close();
  });
});
