import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { boxOf, controlsReach, overlaps, reachable, smallKeys } from '../lib/measure.ts';
import { keyboard, keyboardFromSearch, openTable, panel } from '../lib/cashierScreens.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// The on-screen keyboard never hides what a cashier presses on the order
// panel: opened from the menu's search and from the panel's own field, in
// both looks, with the mouse and on touch, at the till's window sizes, every
// control of the panel stays on top, on touch every key is a finger high
// and wide, and the presses made
// there reach the main PC (a dish added, the note or guests saved, the order
// sent).

const PANEL = 'section[aria-label="Order and KOT"]';

const SIZES = [
  [1024, 768],
  [1280, 800],
  [1366, 768],
  [1920, 1080],
] as const;

interface Line {
  quantity: number;
  status: string;
}

describe('the on-screen keyboard beside the order panel', () => {
  const station = pairedStation();

  it('from Search and from the panel’s own field, every control of the order panel stays on top and takes a press: both looks, mouse and touch', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const kitchen = await staffApi('ravi');
    type Listed = { id: string; orderNumber: number; orderType: string; tableName: string | null; bill: unknown; status: string; billRequest: unknown };
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).filter(
      (o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && !o.billRequest && o.tableName,
    );
    assert.ok(busy.length >= 4, `only ${busy.length} busy tables`);
    const orderOf = async (id: string) => (await owner.get(`/api/v1/orders/${id}`)).body as { items: Line[]; notes: string | null; guests: number | null };
    const quantity = async (id: string) => (await orderOf(id)).items.filter((l) => l.status !== 'cancelled').reduce((sum, l) => sum + l.quantity, 0);
    const tickets = async (orderNumber: number) => ((await kitchen.get('/api/v1/kitchen/tickets')).body as { orderNumber: number }[]).filter((k) => k.orderNumber === orderNumber).length;

    const faults: string[] = [];
    let measured = 0;
    /** The keyboard inside the window and off the panel; every control of the panel and the field typed in reachable. */
    const measure = async (p: Page, field: Locator, at: string) => {
      measured += 1;
      const [kb, region] = await Promise.all([boxOf(keyboard(p)), boxOf(panel(p))]);
      const { width, height } = p.viewportSize()!;
      if (kb.left < 0 || kb.top < 0 || kb.right > width + 0.5 || kb.bottom > height + 0.5) faults.push(`${at}: the keyboard leaves the window ${JSON.stringify(kb)}`);
      if (overlaps(kb, region)) faults.push(`${at}: the keyboard covers the order panel (${Math.round(kb.left)}–${Math.round(kb.right)} over ${Math.round(region.left)}–${Math.round(region.right)})`);
      const controls = await controlsReach(p, PANEL);
      if (controls.length < 8) faults.push(`${at}: only ${controls.length} controls measured`);
      for (const c of controls) if (!c.reachable) faults.push(`${at}: "${c.name}" is covered`);
      if (!(await reachable(field))) faults.push(`${at}: the field typed in is covered`);
      if (!at.includes('touch')) return;
      // On touch every key is a finger high and a finger wide, also narrowed beside the panel.
      for (const key of await smallKeys(p)) faults.push(`${at}: the key ${key}`);
    };

    const sweep = async (look: 'classic' | 'modern', touch: boolean, order: Listed) => {
      const p = await station.newPage({ hasTouch: touch });
      const press = (l: Locator) => (touch ? l.tap() : l.click());
      await openCashierControl(p, 'u-cashier', look);
      const table = order.tableName!;
      for (const [width, height] of SIZES) {
        const at = `${look} ${touch ? 'touch' : 'mouse'} ${width}×${height} ${table}`;
        await resizeTo(p, width, height);
        await openTable(p, look, table, press);
        await panel(p).locator('.dish-row').first().waitFor();

        // From Search: the panel's dish "+" takes the press.
        const search = await keyboardFromSearch(p, touch);
        await measure(p, search, `${at}, from Search`);
        if (width === 1366 || width === 1920) await screenshot(p, `kb-panel-${look}-${touch ? 'touch' : 'mouse'}-search-${width}x${height}`);
        const before = await quantity(order.id);
        await press(panel(p).locator('.dish-row').first().getByRole('button', { name: /^Increase / }));
        await eventually(() => quantity(order.id), (n) => n === before + 1);

        // From the panel's own field: the KOT note (Modern) or Guests (Classic) is saved, then the order is sent.
        if (look === 'modern') {
          const note = panel(p).getByRole('textbox', { name: 'KOT note' });
          await press(note);
          await keyboard(p).waitFor();
          await p.locator('.vkb.vkb--alpha').waitFor();
          await afterPageTimers(p, 500);
          await measure(p, note, `${at}, from the KOT note`);
          if (width === 1366 || width === 1920) await screenshot(p, `kb-panel-${look}-${touch ? 'touch' : 'mouse'}-note-${width}x${height}`);
          const word = `k${width}`;
          for (const key of word) await press(keyboard(p).getByRole('button', { name: key, exact: true }));
          await press(panel(p).getByRole('button', { name: 'Save customer details' }));
          await eventually(() => orderOf(order.id), (o) => (o.notes ?? '').includes(word));
          await press(note);
        } else {
          const guests = panel(p).getByRole('textbox', { name: 'Guests' });
          await press(guests);
          await p.locator('.vkb.vkb--numeric').waitFor();
          await afterPageTimers(p, 500);
          await measure(p, guests, `${at}, from Guests`);
          if (width === 1366 || width === 1920) await screenshot(p, `kb-panel-${look}-${touch ? 'touch' : 'mouse'}-guests-${width}x${height}`);
          const count = (SIZES.findIndex(([w]) => w === width) % 7) + 2;
          for (const key of ['Clear', String(count), 'Enter']) await press(keyboard(p).getByRole('button', { name: key, exact: true }));
          await eventually(() => orderOf(order.id), (o) => o.guests === count);
        }
        // Send to kitchen with the keyboard open from the panel's field: one ticket.
        await keyboard(p).waitFor();
        await afterPageTimers(p, 500);
        const sent = await tickets(order.orderNumber);
        await press(panel(p).getByRole('button', { name: 'Send to kitchen' }));
        await eventually(() => tickets(order.orderNumber), (n) => n === sent + 1);
        await afterPageTimers(p, 500);
        assert.equal(await tickets(order.orderNumber), sent + 1, `one kitchen ticket ${at}`);
      }
      await p.context().close();
    };
    await Promise.all([
      sweep('classic', false, busy[0]),
      sweep('classic', true, busy[1]),
      sweep('modern', false, busy[2]),
      sweep('modern', true, busy[3]),
    ]);
    t.diagnostic(`${measured} keyboards measured`);
    assert.deepEqual(faults, []);
  });
});
