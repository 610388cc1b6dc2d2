import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { openBillByNumber } from '../lib/cashierScreens.ts';
import { control } from '../lib/relays.ts';
import { mainPcFaults } from '../lib/faults.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation } from '../lib/station.ts';

// One press, one record, where the main PC's call carries nothing to tell this
// press from another: a refund and a cash in are settled by the presser's own
// shift while another person (or the same person elsewhere) records the same;
// a print whose answer was lost asks before it prints again, also after a
// reload or a restart; and a dish whose cancel waits for the kitchen is never
// asked about twice. Through the real relay and the development main PC,
// counted from what the main PC recorded.

describe('asked once', () => {
  const station = pairedStation();
  const pages = pagesClosedAfterEach('once');
  let anita: StaffApi;
  let vikram: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    anita = await staffApi('anita');
    vikram = await staffApi('vikram');
  });

  const { fault, taken } = mainPcFaults(station);
  const dev = (path: string) => control(station.mainPc, 'GET', path);
  const maybeRecorded = (scope: Locator) => scope.getByRole('alert').filter({ hasText: 'the main PC may have recorded this' });

  async function harness(query: Record<string, string>, user: string): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { signin: `${user}:${user}-pass`, ...query });
    return page;
  }

  describe('a refund and a cash in, by the presser’s own shift', () => {
    const billView = (page: Page) => openBillByNumber(page, 1001);
    /** #1001's refund dialog: ₹20 back in cash for cold food. */
    async function refundDialog(page: Page) {
      await (await billView(page)).getByRole('button', { name: 'Refund' }).click();
      const refund = page.getByRole('dialog', { name: /^Refund / });
      await refund.getByLabel(/^Amount/).fill('20');
      await refund.getByLabel(/^Refund by/).selectOption({ label: 'Cash' });
      await refund.getByLabel(/^Reason/).fill('cold food');
      return refund;
    }
    const billOf1001 = async () => ((await dev('/dev/bills')) as { orderId: string; id: string; payments: { kind: string; amountMinor: number; byId: string; shiftId: string | null }[] }[]).find((b) => b.orderId === 'ord-1')!;
    const refundsOnBill = async () => (await billOf1001()).payments.filter((p) => p.kind === 'refund').map((p) => [p.byId, p.amountMinor]);

    // Anita refunds ₹20 in cash on #1001; her press is held 5 s at the main PC, then cut (`drop`: never made) or
    // made with its answer cut (`loseAnswer`), while Vikram refunds the identical ₹20 (or nobody does).
    const cases = [
      {
        name: 'her shift open, her press dropped while Vikram refunds the same: not made, said as failed; his refund is never taken for hers',
        shift: true,
        cut: 'drop',
        vikram: true,
        bill: [['u-manager', 2000]],
        said: 'failed',
      },
      {
        name: 'no shift, her press dropped while Vikram refunds the same: the bill alone cannot tell, said as may have been recorded, never done',
        shift: false,
        cut: 'drop',
        vikram: true,
        bill: [['u-manager', 2000]],
        said: /Since you pressed: ₹20\.00 Cash refund\. Refunded on this bill: ₹0\.00 when you pressed, ₹20\.00 now\. A refund made by anyone looks the same on the bill/,
      },
      {
        name: 'her shift open, her answer lost, nobody else: her shift shows it, said with its figures, never done',
        shift: true,
        cut: 'loseAnswer',
        vikram: false,
        bill: [['u-owner', 2000]],
        said: /Refunds by Cash on your shift: ₹0\.00 when you pressed, ₹20\.00 now\. Only your own sign-in adds to it/,
      },
    ] as const;
    for (const c of cases) {
      it(c.name, async (t) => {
        if (station.skip(t)) return;
        const shift = c.shift ? (await anita.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 })).shift : null;
        const page = await harness({ screen: 'bills', look: 'classic' }, 'anita');
        const refund = await refundDialog(page);
        await fault({ method: 'POST', path: '/api/v1/bills/:id/refund', [c.cut]: true, delayMs: 5000 });
        await refund.getByRole('button', { name: 'Refund' }).click();
        await taken();
        if (c.vikram) await vikram.ok('POST', `/api/v1/bills/${(await billOf1001()).id}/refund`, { methodId: 'pm-cash', amountMinor: 2000, reason: 'cold food' });

        if (c.said === 'failed') {
          await refund.locator('.error-text').filter({ hasText: 'Cannot reach the main PC' }).waitFor();
        } else {
          await maybeRecorded(refund).waitFor();
          assert.match(await maybeRecorded(refund).innerText(), c.said);
        }
        assert.equal(await refund.getByRole('button', { name: /^Refund/ }).count(), 1, 'the dialog stays: never shown as done');
        assert.deepEqual(await refundsOnBill(), c.bill, 'one refund per press that was made');
        if (shift) {
          const own = ((await dev('/dev/shifts')) as { id: string; payments: { kind: string; amountMinor: number }[] }[]).find((s) => s.id === shift.id)!;
          assert.deepEqual(own.payments.filter((p) => p.kind === 'refund').map((p) => p.amountMinor), c.vikram ? [] : [2000], 'her shift holds only her own refund');
        }
        if (c.cut === 'loseAnswer') await shootAtBothSizes(page, 'once-refund-own-shift');
      });
    }

    it('Anita’s cash tip dropped while Vikram saves the same tip: her shift unchanged, not made and said as failed; one tip, his', async (t) => {
      if (station.skip(t)) return;
      await anita.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
      const page = await harness({ screen: 'bills', look: 'classic' }, 'anita');
      await (await billView(page)).getByRole('button', { name: 'Tip' }).click();
      const tip = page.getByRole('dialog', { name: /^Tip for / });
      await tip.getByLabel(/^Tip/).fill('50');
      await fault({ method: 'POST', path: '/api/v1/bills/:id/tips', drop: true, delayMs: 5000 });
      await tip.getByRole('button', { name: 'Save tip' }).click();
      await taken();
      await vikram.ok('POST', `/api/v1/bills/${(await billOf1001()).id}/tips`, { amountMinor: 5000, methodId: 'pm-cash' });
      await tip.locator('.error-text').filter({ hasText: 'Cannot reach the main PC' }).waitFor();
      assert.equal(await tip.getByRole('button', { name: 'Save tip' }).count(), 1, 'the dialog stays: never shown as done');
      assert.deepEqual((await billOf1001()).payments.filter((p) => p.kind === 'tip').map((p) => [p.byId, p.amountMinor]), [['u-manager', 5000]]);
    });

    it('Priya’s cash in dropped while her second session puts in the same ₹100: said with the shift’s figures, never done; one ₹100 held', async (t) => {
      if (station.skip(t)) return;
      const priya = await staffApi('priya');
      const shiftId = (await priya.ok('GET', '/api/v1/shifts/current')).shift.id;
      const page = await station.newPage();
      pages.push(page);
      await openCashierControl(page, 'u-cashier', 'classic');
      await page.getByRole('group', { name: 'Shift' }).getByRole('button', { name: 'Cash in' }).click();
      const move = page.getByRole('dialog', { name: 'Cash in' });
      await move.getByLabel(/^Amount/).fill('100');
      await move.getByLabel(/^Reason/).fill('change from bank');

      await fault({ method: 'POST', path: '/api/v1/shifts/:id/cash', drop: true, delayMs: 5000 });
      await move.getByRole('button', { name: 'Record' }).click();
      await taken();
      assert.equal((await priya.post(`/api/v1/shifts/${shiftId}/cash`, { kind: 'in', amountMinor: 10000, reason: 'change from bank' })).status, 204);

      await maybeRecorded(move).waitFor();
      assert.match(
        await maybeRecorded(move).innerText(),
        /Cash in on this shift: ₹0\.00 when you pressed, ₹100\.00 now\. Only your own sign-in adds to it: unless you did the same on another screen meanwhile, it is this press\./,
      );
      assert.equal(await move.getByRole('button', { name: 'Record again' }).count(), 1, 'the dialog stays: never shown as done');
      const held = ((await dev('/dev/shifts')) as { id: string; cashMoves: { kind: string; amountMinor: number }[] }[]).find((s) => s.id === shiftId)!;
      assert.deepEqual(held.cashMoves.map((m) => [m.kind, m.amountMinor]), [['in', 10000]], 'one ₹100, her second session’s');
      await shootAtBothSizes(page, 'once-cash-in-same-person');
    });
  });

  it('Anita opens her shift with ₹2,000, held at the main PC while her second screen opens it with ₹500: refused, and said with the ₹500 it holds, never as opened here; one shift', async (t) => {
    if (station.skip(t)) return;
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-owner', 'classic');
    const bar = page.getByRole('group', { name: 'Shift' });
    await bar.getByRole('button', { name: 'Open shift' }).click();
    const opening = page.getByRole('dialog', { name: 'Open shift' });
    await opening.getByLabel(/Opening cash/).fill('2000');
    await fault({ method: 'POST', path: '/api/v1/shifts', delayMs: 3000 });
    await opening.getByRole('button', { name: 'Open shift' }).click();
    await taken();
    const second = await staffApi('anita');
    await second.ok('POST', '/api/v1/shifts', { openingCashMinor: 50000 });
    await opening.getByRole('alert').filter({ hasText: 'Your shift was already open, with ₹500.00 opening cash: the ₹2,000.00 you typed was not recorded.' }).waitFor();
    await shootAtBothSizes(page, 'once-shift-open-elsewhere');
    assert.equal((await anita.ok('GET', '/api/v1/shifts/current')).shift.openingCashMinor, 50000);
    const hers = ((await dev('/dev/shifts')) as { staffId: string }[]).filter((sh) => sh.staffId === 'u-owner');
    assert.equal(hers.length, 1, 'one shift, her second screen’s');
    await opening.getByRole('button', { name: 'Continue with this shift' }).click();
    await opening.waitFor({ state: 'detached' });
    await bar.getByRole('button', { name: 'Close shift' }).waitFor();
  });

  describe('a print whose answer was lost', () => {
    const jobs = async () => (await dev('/dev/print-jobs')) as { kind: string; place: string; printer: string | null; reprint: boolean }[];

    for (const [button, kind] of [
      ['Print KOT', 'kot'],
      ['Print bill', 'bill'],
    ] as const) {
      it(`${button}: may have printed, look at the printer; pressed again it asks first, in place, after a reload and after kill -9, and prints once more only on yes`, async (t) => {
        if (station.skip(t)) return;
        // This PC stands at the main counter, whose printer the owner chose at the main PC.
        await control(station.mainPc, 'POST', '/dev/bill-printer', { scope: 'counter', counterName: 'Main counter', printerName: 'Counter Laser' });
        const page = await harness({ screen: 'order', order: 'ord-7', look: 'classic', theme: 'classic' }, 'priya');
        const checkout = page.locator('.dialog.checkout');
        const press = checkout.getByRole('button', { name: button });
        const openCheckout = async () => {
          await page.getByRole('button', { name: /^Take payment/ }).click();
          await checkout.getByRole('button', { name: /^Pay ₹/ }).waitFor();
        };
        await openCheckout();

        await fault({ method: 'POST', path: `/api/v1/bills/:id/${kind === 'kot' ? 'print-kot' : 'print'}`, loseAnswer: true });
        await press.click();
        const subject = kind === 'kot' ? 'KOT' : 'bill';
        await checkout.getByText(`No answer came back: the ${subject} may have printed on the main PC's printer. Look at the printer before you print it again.`).waitFor();
        await taken();
        // The checkout's KOT comes out where its bills do: the printer chosen at the main PC for this PC's counter.
        assert.deepEqual((await jobs()).map((j) => [j.kind, j.place, j.printer, j.reprint]), [[kind, 'main', 'Counter Laser', false]], 'one job');
        if (kind === 'kot') await shootAtBothSizes(page, 'once-kot-may-have-printed');

        const questions: string[] = [];
        const answer = (yes: boolean) =>
          page.once('dialog', (d) => {
            questions.push(d.message());
            void (yes ? d.accept() : d.dismiss());
          });
        // The doubt is the station's, not the page's: a reload or a restart of the program still asks.
        const ways: [string, () => Promise<void>][] = [
          ['in place', async () => {}],
          ['after a reload', async () => {
            await page.reload();
            await openCheckout();
          }],
          ['after kill -9', async () => {
            await station.restart({ kill: true });
            await openCheckout();
          }],
        ];
        for (const [way, before] of ways) {
          await before();
          answer(false);
          await page.waitForTimeout(750);
          await press.click();
          await eventually(() => questions.length, (n) => n === ways.findIndex(([w]) => w === way) + 1);
          assert.match(questions.at(-1)!, new RegExp(`^The ${subject} may already have printed: no answer came back to the last print\\. Look at the printer\\.`), way);
          await afterPageTimers(page, 500);
          assert.equal((await jobs()).length, 1, `${way}, no: nothing printed`);
        }

        answer(true);
        await page.waitForTimeout(750);
        await press.click();
        await checkout.getByText(`${kind === 'kot' ? 'KOT' : 'Bill'} sent to the printer.`).waitFor();
        assert.deepEqual((await jobs()).map((j) => [j.kind, j.reprint]), [[kind, false], [kind, kind === 'bill']], 'yes: once more, a bill as a duplicate');
        // Answered: the doubt has ended on this PC's disk too.
        await eventually(async () => owedEntriesIn(station.dataDir).filter((e) => e.kind === 'print').length, (n) => n === 0);
      });
    }
  });

  describe('a dish whose cancel waits for the kitchen', () => {
    const requests = async () =>
      ((await dev('/dev/orders')) as { id: string; changes: { quantity: number; status: string }[] }[]).find((o) => o.id === 'ord-4')!.changes.map((c) => [c.quantity, c.status]);

    it('T2 Butter Naan ×3: the dialog starts from what stays, and 2 typed again asks nothing, in place, reopened, reloaded and after kill -9; with no fault and with a lost answer', async (t) => {
      if (station.skip(t)) return;
      const page = await harness({ screen: 'order', order: 'ord-4', look: 'classic', theme: 'classic' }, 'priya');
      const panel = page.getByRole('region', { name: 'Order and KOT' });
      const change = page.getByRole('dialog', { name: 'Change Butter Naan' });
      const submit = change.locator('.change-foot__ok');
      const quantity = change.getByRole('textbox', { name: 'Quantity' });
      const open = async () => {
        if (await change.count()) return;
        await panel.getByRole('button', { name: 'Change Butter Naan', exact: true }).click();
        await change.getByText('Where it stands').waitFor();
      };
      /** Takes one more off, as a cashier would: the button's plan asks the kitchen; `cut` loses the commit's answer. */
      const askOneLess = async (cut = false) => {
        await change.getByRole('button', { name: 'One less' }).click();
        await eventually(() => submit.textContent(), (s) => s === 'Ask the kitchen');
        await eventually(() => submit.isDisabled(), (d) => !d);
        // The preview went to the same route: the fault is set once its plan is here.
        if (cut) await fault({ method: 'POST', path: '/api/v1/orders/:id/items/:itemId/change', loseAnswer: true });
        await submit.click();
      };
      /** The dialog as each way back shows it: it opens at what stays, and typing that again is no change. */
      const asksNothingAt = async (stays: number, way: string) => {
        await open();
        // A lost answer is settled by the dialog's own repeat first.
        await eventually(() => submit.textContent(), (s) => s !== 'Working…');
        await eventually(() => quantity.inputValue(), (v) => v === String(stays));
        await quantity.fill(String(stays));
        await quantity.press('Enter');
        // Past the preview's wait: a plan would have come by now.
        await afterPageTimers(page, 600);
        assert.deepEqual([await submit.textContent(), await submit.isDisabled()], ['Update', true], `${way}: no change to send`);
      };

      await open();
      await askOneLess();
      await change.getByText(/^Waiting for the kitchen: cancel 1 × Butter Naan —/).waitFor();
      await asksNothingAt(2, 'in place');
      await change.getByRole('button', { name: 'Cancel', exact: true }).click();
      await asksNothingAt(2, 'reopened');
      await page.reload();
      await asksNothingAt(2, 'after a reload');
      await station.restart({ kill: true });
      await asksNothingAt(2, 'after kill -9');
      assert.deepEqual(await requests(), [[1, 'pending']], 'the kitchen was asked once');

      // One less again, its answer lost: the dialog's own repeat settles it, and 1 stays.
      await askOneLess(true);
      await change.getByText(/^Waiting for the kitchen: cancel 1 × Butter Naan —/).nth(1).waitFor();
      await taken();
      await asksNothingAt(1, 'in place after a lost answer');
      await change.getByRole('button', { name: 'Cancel', exact: true }).click();
      await asksNothingAt(1, 'reopened after a lost answer');
      assert.deepEqual(await requests(), [[1, 'pending'], [1, 'pending']], 'one request per unit taken off');
    });
  });
});
