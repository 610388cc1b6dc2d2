import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { controlsReach, reachable } from '../lib/measure.ts';
import { control } from '../lib/relays.ts';
import { keyboard, keyboardFromSearch, openTable, panel } from '../lib/cashierScreens.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// Escape closes what is open one at a time, and asks to close the program
// only when nothing is: the on-screen keyboard (by its own Esc key or the
// physical one), a dialog a key of the keyboard opened, a new order's
// pop-up, and the checkout once "Show UPI QR" has gone from under the focus.
// Cashier Control in both looks through the real relay, large restaurant.

const question = (page: Page) => page.getByRole('alertdialog', { name: 'Close Tavolen' });
const LOOKS = ['classic', 'modern'] as const;

type Listed = { id: string; orderNumber: number; orderType: string; tableName: string | null; bill: { status: string } | null; status: string; billRequest: unknown; items: { quantity: number; status: string }[] };



/** Nothing is open: Escape asks, the question shows whole with nothing over it, and Escape again cancels it. */
async function escapeAsks(p: Page, at: string, shoot?: string) {
  await p.keyboard.press('Escape');
  await question(p).waitFor();
  await afterPageTimers(p, 300);
  assert.equal(await keyboard(p).count(), 0, `the keyboard is over the question ${at}`);
  for (const name of [/^Cancel/, /^Yes, close/]) assert.ok(await reachable(question(p).getByRole('button', { name })), `${name} is covered ${at}`);
  if (shoot) await shootAtBothSizes(p, shoot);
  await p.keyboard.press('Escape');
  await question(p).waitFor({ state: 'detached' });
}

describe('Escape closes one thing at a time', () => {
  const station = pairedStation();

  it('with the on-screen keyboard open, its own Esc key or the physical one closes the keyboard only; the next Escape asks, with nothing under the keyboard', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).filter((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName);
    for (const look of LOOKS) {
      for (const touch of [false, true]) {
        const how = `${look} ${touch ? 'touch' : 'mouse'}`;
        const p = await station.newPage({ hasTouch: touch });
        await openCashierControl(p, 'u-cashier', look);
        await openTable(p, look, busy[0].tableName!, (l) => (touch ? l.tap() : l.click()));
        for (const key of ['its Esc key', 'the physical Escape'] as const) {
          const at = `(${how}, ${key})`;
          await keyboardFromSearch(p, touch);
          if (key === 'its Esc key') {
            const esc = keyboard(p).getByRole('button', { name: 'Esc', exact: true });
            await (touch ? esc.tap() : esc.click());
          } else {
            await p.keyboard.press('Escape');
          }
          await keyboard(p).waitFor({ state: 'detached' });
          await afterPageTimers(p, 300);
          assert.equal(await question(p).count(), 0, `the first Escape asks to close the program ${at}`);
          await escapeAsks(p, at, key === 'its Esc key' && !touch ? `escape-question-${look}` : undefined);
        }
        await p.context().close();
      }
    }
  });

  it('a dialog a key of the keyboard opens is never under it, and nothing is added without a press; Escape closes the dialog, then asks', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).filter((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName);
    const quantity = async (id: string) => ((await owner.get(`/api/v1/orders/${id}`)).body as Listed).items.filter((l) => l.status !== 'cancelled').reduce((s, l) => s + l.quantity, 0);
    for (const look of LOOKS) {
      for (const touch of [false, true]) {
        const at = `(${look} ${touch ? 'touch' : 'mouse'})`;
        const p = await station.newPage({ hasTouch: touch });
        const press = (l: Locator) => (touch ? l.tap() : l.click());
        await openCashierControl(p, 'u-cashier', look);
        const order = busy[1];
        await openTable(p, look, order.tableName!, press);
        const before = await quantity(order.id);
        // "L4" is the short code of a dish with options: Enter on the keyboard opens its options.
        await keyboardFromSearch(p, touch);
        for (const key of ['l', '4', 'Enter']) await press(keyboard(p).getByRole('button', { name: key, exact: true }));
        const dialog = p.getByRole('dialog', { name: /Classic Mutton Keema/ });
        await dialog.waitFor();
        await afterPageTimers(p, 500);
        // The keyboard follows the focus into a field of the dialog, or goes.
        if ((await keyboard(p).count()) > 0) {
          const typing = await dialog.evaluate((d) => d.contains(document.activeElement) && document.activeElement!.matches('input, textarea'));
          assert.ok(typing, `the keyboard stayed without a field of the dialog to type in ${at}`);
        }
        const controls = await controlsReach(p, '.dialog-backdrop .dialog');
        assert.ok(controls.length >= 3, `${controls.length} controls in the dialog ${at}`);
        assert.deepEqual(controls.filter((c) => !c.reachable).map((c) => c.name), [], `covered in the dialog ${at}`);
        await screenshot(p, `escape-options-dialog-${look}-${touch ? 'touch' : 'mouse'}`);
        assert.equal(await quantity(order.id), before, `something was added without a press ${at}`);
        // A cashier's Escape comes well after the tap on Search: a field that gets the focus back this
        // soon after a tap opens the keyboard again (OPEN_ON_FOCUS_MS).
        await afterPageTimers(p, 900);
        await p.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        await keyboard(p).waitFor({ state: 'detached' });
        await afterPageTimers(p, 300);
        assert.equal(await question(p).count(), 0, `the Escape that closed the dialog also asks ${at}`);
        await escapeAsks(p, at);
        assert.equal(await quantity(order.id), before, `something was added ${at}`);
        await p.context().close();
      }
    }
  });

  it('a new order’s pop-up closes on Escape as "Later", and only the next Escape asks', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    for (const look of LOOKS) {
      const p = await station.newPage();
      // The count known at sign-in rings nothing; the order that comes after opens the pop-up. The page
      // takes only the newest look's answer, so the order comes once every look at the count has come back.
      const looks = { sent: 0, back: 0 };
      const isLook = (url: string) => url.includes('/api/v1/online-orders/summary');
      p.on('request', (r) => void (isLook(r.url()) && (looks.sent += 1)));
      p.on('requestfinished', (r) => void (isLook(r.url()) && (looks.back += 1)));
      p.on('requestfailed', (r) => void (isLook(r.url()) && (looks.back += 1)));
      await openCashierControl(p, 'u-cashier', look);
      await eventually(async () => looks, (n) => n.sent > 0 && n.back === n.sent);
      await afterPageTimers(p, 0);
      await control(station.mainPc, 'POST', '/dev/online-orders', {
        platform: 'swiggy',
        items: [{ menuItemId: 'it-1', quantity: 2 }],
        displayNo: look === 'classic' ? '301' : '302',
        acceptInSeconds: 600,
        customerName: 'Late Guest',
      });
      const popup = p.getByRole('alertdialog', { name: 'New online order' });
      await popup.waitFor();
      await shootAtBothSizes(p, `escape-popup-${look}`);
      await p.keyboard.press('Escape');
      await popup.waitFor({ state: 'detached' });
      await afterPageTimers(p, 300);
      assert.equal(await question(p).count(), 0, `the Escape that closed the pop-up also asks (${look})`);
      await escapeAsks(p, `(${look})`);
      await p.context().close();
    }
  });

  it('in the checkout, after "Show UPI QR" the focus stays in the dialog on the QR panel, and Escape closes the checkout', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    // Four busy tables with everything sent, billed here as another till would: one checkout for each look and input.
    const ready = ((await owner.get('/api/v1/orders')).body as (Listed & { version: number })[]).filter(
      (o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName && !o.billRequest && o.items.every((l) => l.status !== 'new'),
    );
    assert.ok(ready.length >= 4, `only ${ready.length} tables with everything sent`);
    const billed = ready.slice(0, 4);
    for (const o of billed) await owner.ok('POST', `/api/v1/orders/${o.id}/bill`, { requestId: randomUUID(), expectedVersion: o.version, serviceCharge: false });
    const requests = async (orderId: string) => {
      const billId = ((await owner.get(`/api/v1/orders/${orderId}`)).body as { bill: { id: string } }).bill.id;
      return ((await control(station.mainPc, 'GET', `/dev/upi-requests?billId=${encodeURIComponent(billId)}`)) as unknown[]).length;
    };
    for (const [i, look] of LOOKS.entries()) {
      for (const [j, touch] of [false, true].entries()) {
        const at = `(${look} ${touch ? 'touch' : 'mouse'})`;
        const p = await station.newPage({ hasTouch: touch });
        const press = (l: Locator) => (touch ? l.tap() : l.click());
        await openCashierControl(p, 'u-cashier', look);
        const order = billed[i * 2 + j];
        await openTable(p, look, order.tableName!, press);
        await press(panel(p).getByRole('button', { name: /^Take payment/ }));
        const checkout = p.locator('.dialog.checkout');
        await checkout.getByRole('button', { name: /^Pay ₹/ }).waitFor();
        await press(checkout.getByRole('radio', { name: 'UPI', exact: true }));
        await press(checkout.getByRole('radio', { name: 'Own UPI QR' }));
        const shown = await requests(order.id);
        await press(checkout.getByRole('button', { name: 'Show UPI QR' }));
        const qr = checkout.getByRole('region', { name: 'UPI QR' });
        await qr.locator('.qr-panel__amount').waitFor();
        await eventually(() => requests(order.id), (n) => n === shown + 1);
        await afterPageTimers(p, 300);
        assert.ok(await qr.evaluate((el) => el.contains(document.activeElement)), `the focus fell out of the checkout ${at}: ${await p.evaluate(() => document.activeElement?.tagName)}`);
        if (!touch) await shootAtBothSizes(p, `escape-checkout-qr-${look}`);
        await p.keyboard.press('Escape');
        await checkout.waitFor({ state: 'detached' });
        await afterPageTimers(p, 300);
        assert.equal(await question(p).count(), 0, `the Escape that closed the checkout also asks ${at}`);
        await escapeAsks(p, at);
        await p.context().close();
      }
    }
  });
});
