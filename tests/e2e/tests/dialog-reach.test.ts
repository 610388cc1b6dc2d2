import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, resizeTo, screenshot } from '../lib/browser.ts';
import { keyboard, nav, openTable, panel, tab, type Look } from '../lib/cashierScreens.ts';
import { boxOf, overlaps, pressMisses, reachable } from '../lib/measure.ts';
import { openCashierControl, pairedStation } from '../lib/station.ts';

// A dialog keeps what was typed and its main action in reach: a dialog
// opened from the Modern Operations pop-up lives on its own (the on-screen
// keyboard's presses lie outside the pop-up), one Escape closes one thing and
// the focus comes back to what opened it; with the keyboard open in any
// dialog's field, that field and the dialog's main action both show and take
// a tap; on touch a tall dialog scrolls and keeps its controls a finger high.
// Cashier Control of the large restaurant through the real relay.

type Listed = { id: string; orderType: string; tableName: string | null; platformId?: string | null; bill: { id: string; status: string } | null; status: string; items: unknown[] };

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
          await p.keyboard.press('Escape');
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
        assert.equal(await focusedName(p), 'Operations · your shift is open', 'Escape gives the focus back to Operations');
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
        assert.equal(await focusedName(p), 'Operations · no shift is open', 'Done gives the focus back to Operations');
      }
      await p.context().close();
    }
    assert.deepEqual(faults, []);
    const final = await report();
    assert.deepEqual([final.cashInMinor - start.cashInMinor, final.cashOutMinor - start.cashOutMinor], [35000 + 27500, 12000 + 8500], 'one record per Record pressed');
  });
});
