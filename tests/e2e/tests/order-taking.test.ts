import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { cpus, loadavg } from 'node:os';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { openOrder, staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { control } from '../lib/relays.ts';
import { openHarness, pairedStation } from '../lib/station.ts';

// Taking an order on the order screen (menu browser, order panel and the
// order's dialogs) in Chromium, through the real relay and the development
// main PC, with the demo restaurant; the tap benchmark uses the large one.

declare global {
  interface Window {
    __back: string[];
  }
}

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;

describe('taking an order', () => {
  const station = pairedStation();
  let cashier: StaffApi;
  let kitchen: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    cashier = await staffApi('priya');
    kitchen = await staffApi('ravi');
  });

  async function screen(orderId: string, { user = 'priya', live = true, size = SIZES[0] } = {}) {
    const page = await station.newPage({ viewport: { width: size[0], height: size[1] } });
    await openHarness(page, { screen: 'order', order: orderId, signin: `${user}:${user}-pass`, ...(live ? {} : { live: '0' }) });
    await page.getByRole('searchbox', { name: 'Search menu' }).waitFor({ timeout: 60_000 });
    await page.locator('.order-card__number').waitFor();
    return page;
  }
  const order = async (id: string) => (await cashier.get(`/api/v1/orders/${id}`)).body;
  const panel = (page: Page) => page.getByRole('region', { name: 'Order and KOT' });
  const dish = (page: Page, name: string) => panel(page).locator('.dish-row', { has: page.getByRole('button', { name: `Change ${name}`, exact: true }) });
  const stateOf = (page: Page, name: string) => dish(page, name).locator('.dish-row__state');
  const tile = (page: Page, name: string) => page.getByTitle(name, { exact: true });
  const dialog = (page: Page, name: string) => page.getByRole('dialog', { name });
  const backs = (page: Page) => page.evaluate(() => window.__back);
  const ticketsOf = async (orderNumber: number) =>
    ((await kitchen.get('/api/v1/kitchen/tickets')).body as { orderNumber: number }[]).filter((t) => t.orderNumber === orderNumber);
  const advance = async (lineId: string, ...steps: string[]) => {
    for (const status of steps) assert.equal((await kitchen.post(`/api/v1/kitchen/lines/${lineId}/status`, { status })).status, 204);
  };
  const send = async (o: { id: string; version: number }) =>
    (await cashier.post(`/api/v1/orders/${o.id}/send`, { expectedVersion: o.version })).body.order;

  async function shoot(page: Page, name: string, target?: Locator) {
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      if (target) await target.screenshot({ path: await screenshot(page, `orders-${name}-${width}x${height}`) });
      else await screenshot(page, `orders-${name}-${width}x${height}`);
    }
    await resizeTo(page, SIZES[0][0], SIZES[0][1]);
  }

  it('adds items by tap, short code and barcode, a size with add-ons, and an ask-price item', async (t) => {
    if (station.skip(t)) return;
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', guests: 2, items: [] });
    const page = await screen(created.id);
    assert.equal(await panel(page).locator('.order-card__title').textContent(), 'Table T3');

    await tile(page, 'Butter Naan').click();
    await dish(page, 'Butter Naan').waitFor();
    const search = page.getByRole('searchbox', { name: 'Search menu' });
    await search.fill('gn');
    await search.press('Enter');
    await dish(page, 'Garlic Naan').waitFor();
    assert.equal(await search.inputValue(), '', 'a matched code empties the field');
    await search.fill('8901234500031');
    await search.press('Enter');
    await dish(page, 'Mineral Water 1 L').waitFor();

    await tile(page, 'Chicken Tikka').click();
    const options = dialog(page, 'Chicken Tikka');
    await options.waitFor();
    const add = options.getByRole('button', { name: /^Add / });
    assert.equal(await options.locator('.still-to-choose').textContent(), 'Still to choose: Spice level');
    assert.equal(await add.isDisabled(), true);
    await options.getByText('Full', { exact: true }).click();
    await options.getByText('Hot', { exact: true }).click();
    await options.getByText('Boondi raita', { exact: true }).click();
    await options.getByText('Mint chutney', { exact: true }).click();
    assert.equal(await add.textContent(), 'Add 1 · ₹665.00');
    await shoot(page, 'options-dialog');
    await add.click();
    await dish(page, 'Chicken Tikka').waitFor();

    await tile(page, 'Surmai Fish Fry').click();
    const askPrice = dialog(page, 'Surmai Fish Fry');
    await askPrice.getByRole('textbox', { name: 'Rate for one' }).fill('450');
    await askPrice.getByRole('button', { name: 'Add 1 · ₹450.00' }).click();
    await dish(page, 'Surmai Fish Fry').waitFor();

    const lines = (await order(created.id)).items.map((l: any) => [l.menuItemId, l.variantId, l.modifiers.map((m: any) => m.id).sort().join(','), l.unitPriceMinor, l.quantity]);
    assert.deepEqual(lines, [
      ['it-butter-naan', null, '', 6000, 1],
      ['it-garlic-naan', null, '', 7500, 1],
      ['it-water', null, '', 2000, 1],
      ['it-chicken-tikka', 'va-tikka-full', 'mod-hot,mod-mint,mod-raita', 62000, 1],
      ['it-fish-fry', null, '', 45000, 1],
    ]);
    assert.equal(await tile(page, 'Butter Naan').getByLabel('1 on the order').count(), 1);
    await shoot(page, 'panel', panel(page));
    await shoot(page, 'screen');
    await page.context().close();
  });

  it('sends, holds and releases; changes a sent dish with the kitchen told; asks the kitchen and takes it back; changes the rate', async (t) => {
    if (station.skip(t)) return;
    const created = await openOrder(cashier, {
      orderType: 'dine_in',
      tableId: 't-hall-4',
      items: [
        { menuItemId: 'it-butter-naan', quantity: 3 },
        { menuItemId: 'it-paneer-butter', quantity: 2 },
      ],
    });
    const page = await screen(created.id);

    await panel(page).getByRole('button', { name: 'Change Butter Naan', exact: true }).click();
    const change = dialog(page, 'Change Butter Naan');
    await change.getByText('Where it stands').waitFor();
    await change.getByRole('button', { name: 'Hold', exact: true }).click();
    assert.equal(await change.getByRole('textbox', { name: 'Quantity to hold' }).inputValue(), '2');
    await change.getByRole('button', { name: 'Hold 2' }).click();
    await eventually(() => stateOf(page, 'Butter Naan').textContent(), (s) => s === 'Not sent 1 · On hold 2');
    await change.getByRole('button', { name: 'Send Now' }).click();
    await eventually(() => stateOf(page, 'Butter Naan').textContent(), (s) => s === 'Sent 1 · On hold 2');
    await change.getByRole('button', { name: 'Release Held' }).click();
    await change.getByRole('button', { name: 'Send 2 to Kitchen' }).click();
    await eventually(() => stateOf(page, 'Butter Naan').textContent(), (s) => s === 'Sent 3');
    const sentTickets = (await ticketsOf(created.orderNumber)).length;

    // One less of a dish the kitchen has not started: cancelled there, and the kitchen is told.
    await change.getByRole('button', { name: 'One less' }).click();
    const submit = change.locator('.change-foot__ok');
    await eventually(() => submit.textContent(), (s) => s === 'Cancel 1');
    await eventually(() => submit.isDisabled(), (d) => !d);
    assert.match((await submit.getAttribute('title')) ?? '', /^Cancel 1 sent on KOT \d+ — the kitchen has not started it; the kitchen is told\.$/);
    await shoot(page, 'change-dialog');
    await submit.click();
    await eventually(() => stateOf(page, 'Butter Naan').textContent(), (s) => s === 'Sent 2');
    const told = await ticketsOf(created.orderNumber);
    assert.equal(told.length, sentTickets + 1, 'a ticket tells the kitchen of the cancelled naan');
    await change.getByRole('button', { name: 'Close' }).first().click();

    // A dish being prepared: the kitchen is asked, and the request taken back.
    const sent = await send(await order(created.id));
    const pbm = sent.items.find((l: any) => l.menuItemId === 'it-paneer-butter');
    await advance(pbm.id, 'preparing');
    await eventually(() => stateOf(page, 'Paneer Butter Masala').textContent(), (s) => s === 'Preparing 2');
    await panel(page).getByRole('button', { name: 'Change Paneer Butter Masala', exact: true }).click();
    const changePbm = dialog(page, 'Change Paneer Butter Masala');
    await changePbm.getByText('Being prepared 2').waitFor();
    await changePbm.getByRole('button', { name: 'One less' }).click();
    const ask = changePbm.locator('.change-foot__ok');
    await eventually(() => ask.textContent(), (s) => s === 'Ask the kitchen');
    await eventually(() => ask.isDisabled(), (d) => !d);
    await ask.click();
    const waiting = changePbm.getByText(/^Waiting for the kitchen: cancel 1 × Paneer Butter Masala —/);
    await waiting.waitFor();
    await eventually(() => stateOf(page, 'Paneer Butter Masala').textContent(), (s) => s === 'Preparing 2 · Cancel asked 1');
    await changePbm.getByRole('button', { name: 'Take back' }).click();
    await waiting.waitFor({ state: 'detached' });
    await eventually(() => stateOf(page, 'Paneer Butter Masala').textContent(), (s) => s === 'Preparing 2');
    await changePbm.getByRole('button', { name: 'Close' }).first().click();

    // The rate: a preview of what is repriced, then the change.
    await page.getByRole('group', { name: 'Customer type' }).getByRole('button', { name: 'Corporate' }).click();
    const rate = dialog(page, 'Change rate to Corporate?');
    await rate.getByText('1 item will be repriced (2 in all). Items sent to the kitchen are repriced too.').waitFor();
    assert.equal((await rate.locator('.rate-change__sum').textContent())?.replace(/\s+/g, ' '), '₹700.00 → ₹660.00 (before tax)');
    await rate.getByRole('button', { name: 'Change rate to Corporate' }).click();
    await panel(page).getByText('Rate: Corporate').waitFor();
    assert.equal((await order(created.id)).priceTypeId, 'pt-corporate');
    await page.context().close();
  });

  it('closes an empty order, cancels an order and hands a platform order over as picked up', async (t) => {
    if (station.skip(t)) return;
    const empty = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-6', items: [] });
    let page = await screen(empty.id);
    await panel(page).getByRole('tab', { name: 'Billing' }).click();
    await panel(page).getByRole('button', { name: 'Close empty order' }).click();
    await eventually(() => backs(page), (b) => b.length === 1);
    assert.equal((await order(empty.id)).status, 'completed');
    await page.context().close();

    const sent = await send(await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-8', items: [{ menuItemId: 'it-samosa', quantity: 1 }] }));
    page = await screen(sent.id);
    await panel(page).getByRole('tab', { name: 'Billing' }).click();
    await panel(page).getByRole('button', { name: 'Cancel order' }).click();
    const cancel = dialog(page, `Cancel order #${sent.orderNumber}`);
    await cancel.getByText('Everything on this order is cancelled, and the kitchen is told about what it already has.').waitFor();
    await cancel.getByRole('button', { name: 'Cancel it' }).click();
    await eventually(() => backs(page), (b) => b.length === 1);
    assert.equal((await order(sent.id)).status, 'cancelled');
    await page.context().close();

    const platform = await send(
      await openOrder(cashier, { orderType: 'delivery', platformId: 'dp-swiggy', platformOrderNo: 'SW-881', items: [{ menuItemId: 'it-butter-naan', quantity: 2 }] }),
    );
    page = await screen(platform.id);
    await panel(page).getByRole('tab', { name: 'Billing' }).click();
    const pickedUp = panel(page).getByRole('button', { name: 'Picked up' });
    assert.equal(await pickedUp.getAttribute('title'), 'Picked up is possible once the kitchen has served everything');
    await advance(platform.items[0].id, 'preparing', 'ready', 'served');
    await eventually(() => pickedUp.isDisabled(), (d) => !d);
    await pickedUp.click();
    await eventually(() => backs(page), (b) => b.length === 1);
    assert.deepEqual(await backs(page), ['Picked up · Delivery · Swiggy #SW-881 · charged to Swiggy']);
    assert.equal((await order(platform.id)).status, 'completed');
    await page.context().close();
  });

  it('reloads and says so when a second station changed the order first', async (t) => {
    if (station.skip(t)) return;
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [{ menuItemId: 'it-butter-naan', quantity: 1 }] });
    const page = await screen(created.id);
    // The page's write waits at the main PC while the second station's write goes through.
    await control(station.mainPc, 'POST', '/dev/faults', { path: `/api/v1/orders/${created.id}/items`, delayMs: 8000 });
    await panel(page).getByRole('button', { name: 'Increase Butter Naan' }).click();
    // The fault is used up once the page's write is held at the main PC.
    await eventually(async () => (await control(station.mainPc, 'GET', '/dev/state')).faults.length, (n) => n === 0);
    const other = await staffApi('vikram');
    const second = await other.post(`/api/v1/orders/${created.id}/items`, {
      requestId: randomUUID(),
      expectedVersion: created.version,
      items: [{ menuItemId: 'it-masala-chai', quantity: 1, modifierIds: ['mod-sugar-less'] }],
    });
    assert.equal(second.status, 200, JSON.stringify(second.body));
    const message = panel(page).getByRole('alert');
    await message.waitFor({ timeout: 60_000 });
    assert.match((await message.textContent()) ?? '', /.+/);
    await dish(page, 'Masala Chai').waitFor();
    assert.equal(await dish(page, 'Butter Naan').locator('.dish-row__qty span').textContent(), '1', 'the stale "+" took no effect');
    await page.context().close();
  });

  it('repeats a line send whose answer was lost with the same request id: one kitchen ticket', async (t) => {
    if (station.skip(t)) return;
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: 't-hall-3', items: [{ menuItemId: 'it-garlic-naan', quantity: 1 }] });
    const line = created.items[0].id;
    const page = await screen(created.id, { live: false });
    const ids: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith(`/items/${line}/send`)) ids.push(JSON.parse(request.postData()!).requestId);
    });
    // Every answer is lost until the fault is cleared, also those of the relay's own retries.
    await control(station.mainPc, 'POST', '/dev/faults', { path: '/api/v1/orders/:id/items/:itemId/send', loseAnswer: true, times: 0 });
    await panel(page).getByRole('button', { name: 'Change Garlic Naan', exact: true }).click();
    const change = dialog(page, 'Change Garlic Naan');
    await change.getByRole('button', { name: 'Send Now' }).click();
    // The send and its own repeat got no answer: it may have been sent, and it is said.
    await change.getByRole('alert').filter({ hasText: /^No answer came back, also when the same request was sent again/ }).waitFor({ timeout: 60_000 });
    assert.equal(await stateOf(page, 'Garlic Naan').textContent(), 'Not sent 1', 'the screen never heard of the send');
    await control(station.mainPc, 'DELETE', '/dev/faults');
    await change.getByRole('button', { name: 'Send Now' }).click();
    await eventually(() => stateOf(page, 'Garlic Naan').textContent(), (s) => s === 'Sent 1');
    assert.ok(ids.length >= 3, `${ids.length} sends`);
    assert.deepEqual(new Set(ids), new Set([ids[0]]), 'the repeats carry the first request id');
    assert.equal((await ticketsOf(created.orderNumber)).length, 1, 'one kitchen ticket, not two');
    await page.context().close();
  });

  it('shows a tapped tile on the order within 150 ms at p95 with the large restaurant', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    cashier = await staffApi('priya');
    const floors = (await cashier.get('/api/v1/floors')).body as { kind?: string; tables: { id: string; isActive: boolean; openOrder: unknown }[] }[];
    const free = floors.filter((f) => (f.kind ?? 'dine_in') === 'dine_in').flatMap((f) => f.tables).find((tb) => tb.isActive && !tb.openOrder)!;
    const menu = (await cashier.get('/api/v1/menu')).body as { items: any[]; categories: { id: string; isActive: boolean }[] };
    const active = new Set(menu.categories.filter((c) => c.isActive).map((c) => c.id));
    // A plain item among the first tiles of "All Items" (the grid shows 24 at first).
    const plain = menu.items
      .filter((i) => active.has(i.categoryId))
      .slice(0, 24)
      .find((i) => i.isAvailable && i.variants.length === 0 && i.modifierGroupIds.length === 0 && i.priceMinor !== null && !i.acUnset);
    assert.ok(plain, 'the large menu shows a plain item among its first tiles');
    const created = await openOrder(cashier, { orderType: 'dine_in', tableId: free.id, items: [] });
    const page = await screen(created.id);
    const times = await page.evaluate(
      async ({ name, taps }) => {
        const tileOf = () => document.querySelector<HTMLButtonElement>(`.item-tile[title="${CSS.escape(name)}"]`)!;
        const shown = (n: number) => tileOf().querySelector(`[aria-label="${n} on the order"]`) !== null;
        const until = (n: number) =>
          new Promise<void>((resolve, reject) => {
            if (shown(n)) return resolve();
            const timer = setTimeout(() => reject(new Error(`tap ${n} not shown`)), 60_000);
            const watch = new MutationObserver(() => {
              if (!shown(n)) return;
              clearTimeout(timer);
              watch.disconnect();
              resolve();
            });
            watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
          });
        const out: number[] = [];
        for (let n = 1; n <= taps; n += 1) {
          const start = performance.now();
          tileOf().click();
          await until(n);
          out.push(performance.now() - start);
          // A cashier's next tap comes a moment later.
          await new Promise((r) => setTimeout(r, 30));
        }
        return out;
      },
      { name: plain.name, taps: 60 },
    );
    const sorted = [...times].sort((a, b) => a - b);
    const p = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
    console.log(
      `tap to line (large seed, ${menu.items.length} items, ${times.length} taps): p50 ${p(0.5).toFixed(1)} ms, p95 ${p(0.95).toFixed(1)} ms, max ${sorted.at(-1)!.toFixed(1)} ms`,
    );
    // On a host with more runnable work than cores the figure measures the
    // host, not the till: it is still printed, but held to the limit only
    // when the machine is not oversubscribed.
    const [load] = loadavg();
    if (load <= cpus().length) assert.ok(p(0.95) < 150, `p95 ${p(0.95).toFixed(1)} ms`);
    else console.log(`p95 not held to 150 ms: load average ${load.toFixed(1)} on ${cpus().length} cores`);
    assert.equal((await order(created.id)).items.reduce((s: number, l: any) => s + l.quantity, 0), 60);
    await page.context().close();
  });
});
