import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { keyboard, nav, openTable, panel, tab, type Look } from '../lib/cashierScreens.ts';
import { boxOf, overlaps, pressMisses, reachable, smallKeys } from '../lib/measure.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// A dialog keeps what was typed and its main action in reach: a dialog
// opened from the Modern Operations pop-up lives on its own (the on-screen
// keyboard's presses lie outside the pop-up), one Escape closes one thing and
// the focus comes back to what opened it; with the keyboard open in any
// dialog's field, that field and the dialog's main action both show and take
// a tap; on touch a tall dialog scrolls and keeps its controls a finger high.
// Cashier Control of the large restaurant through the real relay.

type Listed = { id: string; orderNumber: number; orderType: string; tableName: string | null; platformId?: string | null; bill: { id: string; status: string } | null; status: string; items: unknown[] };

const rupees = (minor: number) => minor / 100;
const focusedName = (p: Page) => p.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName ?? null);

describe('dialogs keep what was typed and their main action in reach', () => {
  const station = pairedStation();

  it('Cash in, Cash out and Close shift from Operations keep what was typed with the keyboard opened and closed between fields; each is recorded once; Escape closes one thing', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const priya: StaffApi = await staffApi('priya');
    const shiftId = (await priya.ok('GET', '/api/v1/shifts/current')).shift.id as string;
    const report = async () => priya.ok('GET', `/api/v1/shifts/${shiftId}`);
    const start = await report();
    const faults: string[] = [];

    for (const touch of [true, false]) {
      const how = touch ? 'touch' : 'mouse';
      const p = await station.newPage({ hasTouch: touch });
      const press = (l: Locator) => (touch ? l.tap() : l.click());
      await openCashierControl(p, 'u-cashier', 'modern');
      const operations = nav(p, 'Operations · your shift is open');
      const popup = p.getByRole('group', { name: 'Shift and cash drawer' });
      if (!touch) await p.getByRole('button', { name: 'On-screen keyboard' }).click();
      const closeKeyboard = async () => {
        await press(keyboard(p).getByRole('button', { name: 'Close keyboard' }));
        await keyboard(p).waitFor({ state: 'detached' });
      };
      /** A field pressed and typed into with the keyboard open. */
      const typeInto = async (field: Locator, text: string) => {
        await press(field);
        await keyboard(p).waitFor();
        await p.keyboard.type(text);
      };

      for (const [kind, amount, reason] of [
        ['Cash in', touch ? '350' : '275', 'Change from bank'],
        ['Cash out', touch ? '120' : '85', 'Vegetables'],
      ] as const) {
        const at = `${kind} (${how})`;
        const before = await report();
        await press(operations);
        await press(popup.getByRole('button', { name: kind }));
        const dialog = p.getByRole('dialog', { name: kind });
        const amountField = dialog.getByLabel(/^Amount/);
        const reasonField = dialog.getByLabel(/^Reason/);
        await typeInto(amountField, amount);
        await closeKeyboard();
        // The next field's press comes after the keyboard has gone: it lies outside the pop-up.
        await press(reasonField);
        await afterPageTimers(p, 600);
        if ((await dialog.count()) === 0) {
          faults.push(`${at}: the dialog went at the press on Reason; the focus on ${await focusedName(p)}`);
          if ((await keyboard(p).count()) > 0) await closeKeyboard();
          continue;
        }
        await p.keyboard.type(reason);
        // Back to the amount with the keyboard open, then the keyboard closed again.
        await press(amountField);
        await closeKeyboard();
        await afterPageTimers(p, 600);
        assert.deepEqual([await amountField.inputValue(), await reasonField.inputValue()], [amount, reason], at);
        if (touch && kind === 'Cash in') await screenshot(p, 'dialog-reach-cash-in-touch');
        await press(dialog.getByRole('button', { name: 'Record' }));
        await dialog.waitFor({ state: 'detached' });
        const after = await report();
        const field = kind === 'Cash in' ? 'cashInMinor' : 'cashOutMinor';
        assert.equal(after[field] - before[field], Number(amount) * 100, `${at}: recorded once`);
        assert.equal(await popup.count(), 0, `${at}: the pop-up is closed`);
      }

      // Close shift: typed, the keyboard opened and closed; Escape closes the dialog alone and the focus is back on Operations.
      await press(operations);
      await press(popup.getByRole('button', { name: 'Close shift' }));
      const close = p.getByRole('dialog', { name: 'Close shift' });
      await close.getByText('Expected in drawer').waitFor();
      const counted = close.getByLabel(/^Cash counted/);
      const notes = close.getByLabel('Notes');
      const expected = (await report()).expectedCashMinor as number;
      await typeInto(counted, String(rupees(expected)));
      await closeKeyboard();
      await press(notes);
      await afterPageTimers(p, 600);
      if ((await close.count()) === 0) {
        faults.push(`Close shift (${how}): the dialog went at the press on Notes; the focus on ${await focusedName(p)}`);
        await p.context().close();
        continue;
      }
      await p.keyboard.type('Counted twice');
      await closeKeyboard();
      if (touch) {
        await p.keyboard.press('Escape');
        await close.waitFor({ state: 'detached' });
        await afterPageTimers(p, 300);
        assert.equal(await popup.count(), 0, 'the pop-up was closed when the dialog opened');
        const focused = await focusedName(p);
        if (focused !== 'Operations · your shift is open') faults.push(`Close shift (${how}): Escape left the focus on ${focused}`);
        // The next Escape is for the program: it asks, and Escape again cancels.
        await p.keyboard.press('Escape');
        const question = p.getByRole('alertdialog', { name: 'Close Tavolen' });
        await question.waitFor();
        await p.keyboard.press('Escape');
        await question.waitFor({ state: 'detached' });
        assert.equal((await report()).shift.countedCashMinor, null, 'Escape closed nothing at the main PC');
      } else {
        await press(close.getByRole('button', { name: 'Close shift' }));
        const closed = p.getByRole('dialog', { name: 'Shift closed' });
        await closed.waitFor();
        const done = await report();
        assert.equal(done.shift.countedCashMinor, expected, 'the counted cash as typed');
        await closed.getByRole('button', { name: 'Done' }).click();
        await closed.waitFor({ state: 'detached' });
        const focused = await focusedName(p);
        if (focused !== 'Operations · no shift is open') faults.push(`Close shift (${how}): Done left the focus on ${focused}`);
      }
      await p.context().close();
    }
    assert.deepEqual(faults, []);
    const final = await report();
    assert.deepEqual([final.cashInMinor - start.cashInMinor, final.cashOutMinor - start.cashOutMinor], [35000 + 27500, 12000 + 8500], 'one record per Record pressed');
  });

  /** A dialog with text fields: how it opens in each look, the fields typed in, and its main action. */
  interface Reach {
    name: string;
    open: (p: Page, look: Look) => Promise<void>;
    fields: (string | RegExp)[];
    main: string | RegExp;
  }

  it('with the keyboard open in a dialog’s field, the field and the dialog’s main action both show and take a tap: both looks, touch, 1366×768 and 1280×800', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const orders = (await owner.get('/api/v1/orders')).body as Listed[];
    const dineIn = orders.filter((o) => o.orderType === 'dine_in' && o.status === 'open' && o.tableName);
    const busy = dineIn.find((o) => !o.bill && o.items.length > 0)!;
    const billed = dineIn.find((o) => o.bill?.status === 'unpaid')!;
    const takeaway = orders.find((o) => o.orderType === 'takeaway' && o.status === 'open' && !o.platformId && !o.bill)!;
    const tap = (l: Locator) => l.tap();
    const header = (p: Page) => p.locator('.office__bar');
    const operations = async (p: Page, kind: string) => {
      await nav(p, 'Operations · your shift is open').tap();
      await p.getByRole('group', { name: 'Shift and cash drawer' }).getByRole('button', { name: kind }).tap();
    };
    const toReservations = async (p: Page, look: Look) => {
      if (look === 'classic') await tab(p, 'Reservations').tap();
      else await nav(p, 'Reservations').tap();
    };
    const checkoutOf = async (p: Page, look: Look) => {
      await openTable(p, look, billed.tableName!, tap);
      await panel(p).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).tap();
      const checkout = p.locator('.dialog.checkout');
      await checkout.getByRole('button', { name: /^Pay ₹/ }).waitFor();
      await checkout.getByRole('radio', { name: 'Cash', exact: true }).tap();
    };
    const DIALOGS: Reach[] = [
      {
        name: 'Cash in',
        open: async (p, look) => (look === 'classic' ? header(p).getByRole('button', { name: 'Cash in' }).tap() : operations(p, 'Cash in')),
        fields: [/^Amount/, /^Reason/],
        main: 'Record',
      },
      {
        name: 'Close shift',
        open: async (p, look) => (look === 'classic' ? header(p).getByRole('button', { name: 'Close shift' }).tap() : operations(p, 'Close shift')),
        fields: [/^Cash counted/, 'Notes'],
        main: 'Close shift',
      },
      {
        name: 'a new takeaway order',
        open: async (p, look) => {
          if (look === 'classic') {
            await tab(p, 'Takeaway').tap();
            await p.getByRole('button', { name: /New takeaway order/ }).tap();
          } else {
            await nav(p, 'Orders').tap();
            await p.getByRole('button', { name: 'New PickUp order' }).tap();
          }
        },
        fields: [/^Phone/, 'Customer name'],
        main: 'Start order',
      },
      {
        name: 'New reservation',
        open: async (p, look) => {
          await toReservations(p, look);
          await p.getByRole('button', { name: 'New reservation' }).tap();
        },
        fields: ['Customer name', /^Phone/],
        main: 'Book table',
      },
      {
        name: 'the waiting list',
        open: async (p, look) => {
          await toReservations(p, look);
          await p.getByRole('button', { name: 'Add guests' }).tap();
        },
        fields: [/^Name/, /^Notes/],
        main: 'Add to the list',
      },
      {
        name: 'Share Table',
        open: async (p, look) => {
          await openTable(p, look, busy.tableName!, tap);
          await panel(p).getByRole('button', { name: 'Share Table' }).tap();
        },
        fields: ['Name of the shared table'],
        main: 'OK',
      },
      {
        name: 'Merge Tables',
        open: async (p, look) => {
          await openTable(p, look, busy.tableName!, tap);
          await panel(p).getByRole('button', { name: 'Merge Table' }).tap();
        },
        fields: ['Search tables'],
        main: 'Merge tables',
      },
      { name: 'the checkout', open: checkoutOf, fields: ['Cash received'], main: /^Pay ₹/ },
      {
        name: 'Void bill',
        open: async (p, look) => {
          await checkoutOf(p, look);
          await p.locator('.dialog.checkout').getByRole('button', { name: 'Void bill' }).tap();
        },
        fields: [/^Reason/],
        main: 'Void bill',
      },
      {
        name: 'Switch order type',
        open: async (p, look) => {
          if (look === 'classic') await tab(p, 'Takeaway').tap();
          else await nav(p, 'Orders').tap();
          await p.locator('.tcard', { hasText: `#${takeaway.orderNumber}` }).first().tap();
          await panel(p).getByRole('button', { name: 'Switch Order Type' }).tap();
        },
        fields: ['Delivery address', 'Contact number'],
        main: /^Switch to/,
      },
      {
        name: 'Refund',
        open: async (p, look) => {
          if (look === 'classic') {
            await tab(p, 'Bills').tap();
            await p.locator('.bills-panel__table tbody tr', { hasText: /Paid/ }).first().tap();
          } else {
            await nav(p, 'Bills').tap();
            await p.locator('.bills-table tbody tr', { hasText: /Paid/ }).first().locator('td').nth(2).tap();
            await p.getByRole('button', { name: 'View the bill' }).tap();
          }
          await p.locator('.dialog').getByRole('button', { name: 'Refund' }).tap();
        },
        fields: [/^Amount/, /^Reason/],
        main: 'Refund',
      },
    ];

    const found: string[] = [];
    let taps = 0;
    for (const look of ['classic', 'modern'] as const) {
      const p = await station.newPage({ hasTouch: true });
      await openCashierControl(p, 'u-cashier', look);
      for (const dialog of DIALOGS) {
        // Classic: from an order back to the tabs first.
        if (look === 'classic' && (await p.locator('.menu-bar__tables').isVisible())) await p.locator('.menu-bar__tables').tap();
        await dialog.open(p, look).catch(async (error: unknown) => {
          await screenshot(p, `dialog-reach-${look}-${dialog.name.replace(/\W+/g, '-')}-not-opened`);
          throw error;
        });
        const box = p.locator('.dialog').last();
        await box.waitFor();
        for (const [width, height] of [
          [1366, 768],
          [1280, 800],
        ] as const) {
          await resizeTo(p, width, height);
          for (const name of dialog.fields) {
            const at = `${look}, ${dialog.name} at ${width}×${height}, ${name}`;
            const field = box.getByLabel(name).first();
            if ((await field.count()) === 0) {
              found.push(`${at}: the field is not there (the dialog ${(await box.count()) > 0 ? 'is open' : 'went'})`);
              break;
            }
            await field.tap();
            await keyboard(p).waitFor();
            await afterPageTimers(p, 700);
            if ((await keyboard(p).count()) === 0 || (await box.count()) === 0) {
              found.push(`${at}: the keyboard or the dialog went after the tap`);
              break;
            }
            const main = box.getByRole('button', { name: dialog.main }).last();
            const keys = await boxOf(keyboard(p));
            taps += 1;
            for (const [what, control] of [
              ['the field', field],
              ['the main action', main],
            ] as const) {
              if ((await control.count()) === 0) {
                found.push(`${at}: ${what} is not there`);
                continue;
              }
              const drawn = await boxOf(control);
              if (overlaps(drawn, keys)) found.push(`${at}: ${what} is under the keyboard`);
              else if (!(await reachable(control))) found.push(`${at}: ${what} takes no tap at its centre`);
            }
            if (width === 1366 && name === dialog.fields[dialog.fields.length - 1]) await screenshot(p, `dialog-reach-${look}-${dialog.name.replace(/\W+/g, '-')}-keyboard`);
          }
          if ((await keyboard(p).count()) > 0) {
            await keyboard(p).getByRole('button', { name: 'Close keyboard' }).tap();
            await keyboard(p).waitFor({ state: 'detached' });
          }
        }
        // Closed by their ✕ one at a time (a dialog over the checkout first).
        for (let open = await p.locator('.dialog').count(); open > 0; open = await p.locator('.dialog').count()) {
          await p.locator('.dialog').last().locator('.dialog__header').getByRole('button', { name: 'Close' }).tap();
          await eventually(() => p.locator('.dialog').count(), (n) => n < open);
        }
        await resizeTo(p, 1366, 768);
      }
      await p.context().close();
    }
    t.diagnostic(`${taps} fields tapped`);
    assert.deepEqual(found, [], found.join('\n'));
  });

  it('with the keyboard open in Cash received, the change to return shows with Pay before it is pressed, and the keys are a finger wide and high: both looks, touch, 1366×768 and 1024×768', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const billed = ((await owner.get('/api/v1/orders')).body as Listed[]).find((o) => o.orderType === 'dine_in' && o.tableName && o.bill?.status === 'unpaid')!;
    const due = (await owner.get(`/api/v1/bills/${billed.bill!.id}`)).body.dueMinor as number;
    // Whole rupees over the due, typed on the number pad.
    const received = String(Math.floor(due / 100) + 100);
    const change = `Change to return: ₹${((Number(received) * 100 - due) / 100).toLocaleString('en-IN', { minimumFractionDigits: 2 })}`;
    const found: string[] = [];
    for (const look of ['classic', 'modern'] as const) {
      const p = await station.newPage({ hasTouch: true });
      await openCashierControl(p, 'u-cashier', look);
      const checkout = p.locator('.dialog.checkout');
      for (const [width, height] of [
        [1366, 768],
        [1024, 768],
      ] as const) {
        const at = `${look} ${width}×${height}`;
        await resizeTo(p, width, height);
        if (look === 'classic' && (await p.locator('.menu-bar__tables').isVisible())) await p.locator('.menu-bar__tables').tap();
        await openTable(p, look, billed.tableName!, (l) => l.tap());
        await panel(p).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).tap();
        const pay = checkout.getByRole('button', { name: /^Pay ₹/ });
        await pay.waitFor();
        await checkout.getByRole('radio', { name: 'Cash', exact: true }).tap();
        await checkout.getByLabel('Cash received').tap();
        await keyboard(p).waitFor();
        for (const key of received) await keyboard(p).getByRole('button', { name: key, exact: true }).tap();
        await afterPageTimers(p, 700);
        const line = checkout.locator('.pay-form__change');
        if ((await line.count()) === 0 || (await line.innerText()) !== change) found.push(`${at}: the change line says ${(await line.count()) ? await line.innerText() : 'nothing'}`);
        else {
          const [drawn, payBox, keys, column] = await Promise.all([boxOf(line), boxOf(pay), boxOf(keyboard(p)), boxOf(checkout.locator('.checkout__side'))]);
          if (overlaps(drawn, keys)) found.push(`${at}: the change to return is under the keyboard`);
          else if (overlaps(drawn, payBox)) found.push(`${at}: the change to return is under Pay`);
          else if (drawn.top < column.top - 0.5 || drawn.bottom > column.bottom + 0.5) found.push(`${at}: the change to return lies out of view (${Math.round(drawn.top)}–${Math.round(drawn.bottom)} of ${Math.round(column.top)}–${Math.round(column.bottom)})`);
          else if (!(await reachable(line, 0.1))) found.push(`${at}: the change to return is under something else`);
        }
        if (!(await reachable(pay))) found.push(`${at}: Pay takes no tap`);
        for (const key of await smallKeys(p)) found.push(`${at}: the number pad's ${key}`);
        if (width === 1024) await screenshot(p, `dialog-reach-${look}-change-keyboard-1024x768`);

        // The full keyboard from a card's reference.
        await checkout.getByRole('radio', { name: 'Card', exact: true }).tap();
        await checkout.getByLabel(/^Card last 4/).tap();
        await p.locator('.vkb.vkb--alpha').waitFor();
        await afterPageTimers(p, 700);
        for (const key of await smallKeys(p)) found.push(`${at}: the keyboard's ${key}`);
        await keyboard(p).getByRole('button', { name: 'Close keyboard' }).tap();
        await keyboard(p).waitFor({ state: 'detached' });
        await checkout.getByRole('button', { name: 'Close', exact: true }).tap();
        await checkout.waitFor({ state: 'detached' });
      }
      await p.context().close();
    }
    assert.deepEqual(found, [], found.join('\n'));
  });

  it('on touch a dialog taller than the window scrolls, and every control of New customer and the POS Report stays a finger high and takes a tap', async (t) => {
    if (station.skip(t)) return;
    await station.reset({ seed: 'large' });
    const owner = await staffApi('anita');
    const busy = ((await owner.get('/api/v1/orders')).body as Listed[]).find((o) => o.orderType === 'dine_in' && o.status === 'open' && !o.bill && o.tableName)!;
    const p = await station.newPage({ hasTouch: true });
    await openCashierControl(p, 'u-cashier', 'classic');
    await p.locator('body').tap({ position: { x: 4, y: 4 } });
    const found: string[] = [];
    let measured = 0;
    /** Controls of the open dialog under 44 px either way (a tick box by its label), and those no tap reaches. */
    const measure = async (title: string, at: string) => {
      await afterPageTimers(p, 300);
      const root = `[role="dialog"][aria-label="${title}"]`;
      const small = await p.locator(root).evaluate((dialog) => {
        const out: string[] = [];
        const controls = dialog.querySelectorAll<HTMLElement>(
          'button, [role="tab"], [role="radio"]:not(input), select, textarea, input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]), label:has(> input[type="checkbox"], > input[type="radio"])',
        );
        for (const c of Array.from(controls)) {
          if (c.getClientRects().length === 0) continue;
          const r = c.getBoundingClientRect();
          const name = (c.getAttribute('aria-label') ?? c.textContent ?? c.tagName).trim().slice(0, 30);
          if (r.height < 43.5 || (c.matches('button, [role="tab"]') && r.width < 43.5)) out.push(`${name} ${Math.round(r.width)}×${Math.round(r.height)}`);
        }
        return { out, count: controls.length };
      });
      measured += small.count;
      for (const s of small.out) found.push(`${at}: ${s}`);
      for (const m of await pressMisses(p, root)) found.push(`${at}: ${m.name} takes no tap (${m.hit})`);
    };
    for (const [width, height] of [
      [1366, 768],
      [1280, 800],
    ] as const) {
      await resizeTo(p, width, height);
      await openTable(p, 'classic', busy.tableName!, (l) => l.tap());
      await panel(p).getByRole('button', { name: 'Choose a saved customer' }).tap();
      await p.getByRole('button', { name: 'New customer' }).tap();
      const customer = p.getByRole('dialog', { name: 'New customer' });
      await customer.waitFor();
      await measure('New customer', `New customer at ${width}×${height}`);
      await screenshot(p, `dialog-reach-new-customer-touch-${width}x${height}`);
      await p.keyboard.press('Escape');
      await customer.waitFor({ state: 'detached' });
      await p.keyboard.press('Escape');
      await p.locator('.menu-bar__tables').tap();
      await p.locator('.office__bar').getByRole('button', { name: 'POS Report' }).tap();
      const report = p.getByRole('dialog', { name: 'POS Report' });
      await report.getByRole('tab').first().waitFor();
      await measure('POS Report', `POS Report at ${width}×${height}`);
      await screenshot(p, `dialog-reach-pos-report-touch-${width}x${height}`);
      await p.keyboard.press('Escape');
      await report.waitFor({ state: 'detached' });
    }
    t.diagnostic(`${measured} controls measured`);
    assert.deepEqual(found, [], found.join('\n'));
  });
});
