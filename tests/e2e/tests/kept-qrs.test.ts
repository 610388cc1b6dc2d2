import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, counts, method, money, moneyToCheck, OPEN, upiPanel } from '../lib/checkout.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation, signIn } from '../lib/station.ts';

// A UPI QR this station made or showed, and money it must give back for one,
// outlive the checkout, the session, the page and the program: kept in the
// station's record on its disk until each ends. Two tills at one development
// main PC, through the real relay; counted from what the main PC holds, what
// the customer display asks and what each station's record file holds.

interface Kept {
  id: string;
  kind: string;
  state?: string;
  claimed?: boolean;
  reason?: string;
  amountMinor: number;
}

/** A station's record as its data folder holds it, one line an entry: "qr:upi-3 live 225800", "return:upi-3 cameIn 225800". */
const keptIn = (dataDir: string) =>
  (owedEntriesIn(dataDir) as unknown as Kept[]).map((e) =>
    e.kind === 'qr' ? `${e.id} ${e.state}${e.claimed ? ' claimed' : ''} ${e.amountMinor}` : `${e.id} ${e.reason ?? e.state} ${e.amountMinor}`,
  );

describe('a UPI QR kept in the station’s record', () => {
  const station = pairedStation({ otherStation: true });
  let other: StaffApi;
  const pages = pagesClosedAfterEach('kept-qrs');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    // The last case's pages are closed: each case starts with nothing kept at either station.
    for (const dir of [station.dataDir, station.other.dataDir]) rmSync(join(dir, 'owed.json'), { force: true });
    other = await staffApi('anita');
    await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
  });

  const { billOf, paymentsOf, requests, display, paidElsewhere, customerClaims, showOwnQr } = counts(
    () => other,
    () => station.mainPc,
  );
  const requestOf = async (billId: string, id: string) => (await requests(billId)).find((q) => q.id === id);
  const cancelsCut = () => control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 0 });
  const cancelsTried = async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as { hits: number }[])[0].hits;

  /** Cashier Control at this station, Classic look. */
  async function cashierControl(userId: 'u-cashier' | 'u-manager' = 'u-cashier') {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, userId, 'classic');
    return page;
  }
  /** T7's checkout in Cashier Control. */
  async function checkoutOfT7(page: Page) {
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
  }
  /** ord-7's checkout on the harness's order screen, of this station or the other (whose drawer has no shift yet: opened there). */
  async function orderCheckout(page: Page, signin: string) {
    pages.push(page);
    await openHarness(page, { screen: 'order', order: 'ord-7', signin, look: 'classic', theme: 'classic' });
    await page.locator('.order-card__number').waitFor();
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    const pay = checkout(page).getByRole('button', { name: /^Pay ₹/ });
    const openShift = checkout(page).getByRole('button', { name: 'Open shift' });
    await pay.or(openShift).waitFor();
    if (await openShift.isVisible()) {
      await checkout(page).getByLabel('Opening cash').fill('0');
      await openShift.click();
    }
    await pay.waitFor();
  }
  /** The open checkout shows its own UPI QR for the whole due: the bill and that QR at the main PC. */
  async function showQr(page: Page) {
    const { bill, qr } = await showOwnQr(page);
    assert.equal(qr.amountMinor, bill.dueMinor);
    return { bill, qr };
  }
  async function closeCheckout(page: Page, button: 'Close' | 'Done' = 'Close') {
    await checkout(page).getByRole('button', { name: button, exact: true }).click();
    await checkout(page).waitFor({ state: 'detached' });
  }

  /** How Cashier Control at this station is left and come back to; the page ends signed in again. */
  const WAYS_OUT = [
    {
      way: 'a sign-out and another person signing in',
      slug: 'sign-out',
      leave: async (page: Page) => {
        await page.getByRole('button', { name: 'Sign out', exact: true }).click();
        await signIn(page, 'u-manager');
      },
    },
    {
      way: 'a reload of the page',
      slug: 'reload',
      leave: async (page: Page) => {
        await page.reload();
        await signIn(page, 'u-cashier');
      },
    },
    {
      way: 'a restart of the program',
      slug: 'restart',
      leave: async (page: Page) => {
        await station.restart();
        await signIn(page, 'u-cashier');
      },
    },
  ];

  for (const { way, slug, leave } of WAYS_OUT) {
    it(`a stale QR whose cancels are cut is said and cancelled after ${way}`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await checkoutOfT7(page);
      const { bill, qr } = await showQr(page);
      const rest = bill.dueMinor - 10000;
      await eventually(() => keptIn(station.dataDir), (kept) => kept.join() === `qr:${qr.id} live ${bill.dueMinor}`);

      // Every cancel is cut on its way; another till takes ₹100; the cashier closes the checkout and leaves.
      await cancelsCut();
      await paidElsewhere(bill.id, 'pm-card', 10000);
      await checkout(page).getByRole('alert').filter({ hasText: 'The customer display still asks' }).waitFor();
      await closeCheckout(page);
      await leave(page);
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();

      // The station goes on: it says so, and cancels are still sent.
      const notice = moneyToCheck(page).filter({
        hasText: `The customer display still asks ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7). It must not be paid: only ${money(rest)} is due now.`,
      });
      await notice.waitFor();
      const tried = await cancelsTried();
      await eventually(cancelsTried, (n) => n > tried);
      assert.equal((await requestOf(bill.id, qr.id))?.status, 'waiting', 'live at the main PC while cancels are cut');
      const asking = await display();
      assert.deepEqual([asking?.id, asking?.amountMinor], [qr.id, bill.dueMinor], 'the customer display still asks it');
      assert.deepEqual(keptIn(station.dataDir), [`qr:${qr.id} live ${bill.dueMinor}`]);
      await shootAtBothSizes(page, `kept-qrs-stale-after-${slug}`);

      await control(station.mainPc, 'DELETE', '/dev/faults');
      const closed = await eventually(
        () => requestOf(bill.id, qr.id),
        (q) => q?.status !== 'waiting',
      );
      assert.deepEqual([closed?.status, closed?.closeReason], ['cancelled', 'The amount due changed']);
      await notice.waitFor({ state: 'detached' });
      const shown = await display();
      assert.ok(shown?.amountMinor !== bill.dueMinor, `the customer display asks ${shown?.amountMinor}`);
      await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
      assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
    });
  }

  /** Ways past the settled checkout that says what to return; each ends in Cashier Control. */
  const WAYS_PAST_RETURN = [
    { way: 'Done on the paid checkout', slug: 'done', leave: (page: Page) => closeCheckout(page, 'Done') },
    ...WAYS_OUT.map(({ way, slug, leave }) => ({
      way: slug === 'sign-out' ? `Done, then ${way}` : way,
      slug,
      // Signing out is done from Cashier Control; a reload or a restart happens with the checkout open.
      leave: async (page: Page) => {
        if (slug === 'sign-out') await closeCheckout(page, 'Done');
        await leave(page);
      },
    })),
  ];

  for (const { way, slug, leave } of WAYS_PAST_RETURN) {
    it(`money to return for a QR closed as received stays said after ${way}, until Returned`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await checkoutOfT7(page);
      const { bill, qr } = await showQr(page);
      await customerClaims(qr);
      await paidElsewhere(bill.id, 'pm-cash', bill.dueMinor);
      await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
      const settled = checkout(page).getByRole('region', { name: 'Settled' }).getByRole('alert');
      await settled.filter({ hasText: `Bill ${bill.invoiceNumber} is already settled, but the customer says they paid` }).getByRole('button', { name: 'It came in' }).click();
      const returnText = `Bill ${bill.invoiceNumber}: QR closed as received. Return ${money(bill.dueMinor)} to the customer: that payment is not on the bill.`;
      await settled.filter({ hasText: returnText }).waitFor();
      const closed = await requestOf(bill.id, qr.id);
      assert.deepEqual([closed?.status, closed?.closeReason], ['cancelled', 'Received after the bill was settled: refund it']);
      await eventually(() => keptIn(station.dataDir), (kept) => kept.join() === `return:${qr.id} cameIn ${bill.dueMinor}`);

      await leave(page);
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
      const notice = moneyToCheck(page).filter({ hasText: returnText });
      await notice.waitFor();
      assert.equal(await moneyToCheck(page).count(), 1, 'said once');
      assert.deepEqual(keptIn(station.dataDir), [`return:${qr.id} cameIn ${bill.dueMinor}`]);
      await shootAtBothSizes(page, `kept-qrs-return-after-${slug}`);

      await notice.getByRole('button', { name: 'Returned' }).click();
      await notice.waitFor({ state: 'detached' });
      await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
      assert.deepEqual(await paymentsOf('ord-7'), [['Cash', bill.dueMinor]]);
    });
  }

  it('a QR the checkout made by itself in place of another till’s is watched after the checkout closed', async (t) => {
    if (station.skip(t)) return;
    // The other till shows a QR for the whole bill; then its window is closed: its record keeps the QR.
    const there = await station.other.newPage();
    await orderCheckout(there, 'vikram:vikram-pass');
    const { bill, qr: theirs } = await showQr(there);
    await eventually(() => keptIn(station.other.dataDir), (kept) => kept.join() === `qr:${theirs.id} live ${bill.dueMinor}`);
    await there.context().close();

    // This station's checkout of the bill is on Cash when another till takes ₹100.
    const page = await station.newPage();
    await orderCheckout(page, 'priya:priya-pass');
    await method(page, 'Cash').click();
    const rest = bill.dueMinor - 10000;
    await paidElsewhere(bill.id, 'pm-card', 10000);
    // It cancels the other's QR and makes one for what is left, by itself.
    const all = await eventually(
      () => requests(bill.id),
      (qs) => qs.some((q) => q.id !== theirs.id && OPEN.includes(q.status)),
    );
    const made = all.find((q) => q.id !== theirs.id)!;
    const old = all.find((q) => q.id === theirs.id)!;
    assert.deepEqual([old.status, old.closeReason], ['cancelled', 'The amount due changed']);
    assert.equal(made.amountMinor, rest);
    await eventually(() => keptIn(station.dataDir), (kept) => kept.join() === `qr:${made.id} live ${rest}`);

    await closeCheckout(page);
    // A watch round with the checkout closed keeps it: it asks what is due.
    await afterPageTimers(page, 3500);
    assert.equal((await requestOf(bill.id, made.id))?.status, made.status);
    assert.deepEqual(keptIn(station.dataDir), [`qr:${made.id} live ${rest}`]);

    // Another ₹1,000 elsewhere: the QR this station made asks too much and goes.
    await paidElsewhere(bill.id, 'pm-card', 100000);
    const cancelled = await eventually(
      () => requestOf(bill.id, made.id),
      (q) => !OPEN.includes(q?.status ?? ''),
    );
    assert.deepEqual([cancelled?.status, cancelled?.closeReason], ['cancelled', 'The amount due changed']);
    const shown = await display();
    assert.ok(shown?.amountMinor !== rest, `the customer display asks ${shown?.amountMinor}`);
    await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
    assert.equal(await moneyToCheck(page).count(), 0, 'nothing left to say');
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['Card', 100000],
    ]);

    // The other till, opened again, finds its QR replaced and keeps nothing.
    assert.deepEqual(keptIn(station.other.dataDir), [`qr:${theirs.id} live ${bill.dueMinor}`]);
    const again = await station.other.newPage();
    pages.push(again);
    await openHarness(again, { screen: 'bills', signin: 'vikram:vikram-pass' });
    await eventually(() => keptIn(station.other.dataDir), (kept) => kept.length === 0);
  });

  for (const answer of ['Not received', 'It came in'] as const) {
    it(`a New QR at another till over a QR the customer says they paid asks first; this station asks whether the money came ("${answer}")`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage();
      await orderCheckout(page, 'priya:priya-pass');
      const { bill, qr } = await showQr(page);
      await customerClaims(qr);
      await upiPanel(page).getByText('Customer says paid — check the bank / UPI app').waitFor();
      await closeCheckout(page);
      await eventually(() => keptIn(station.dataDir), (kept) => kept.join() === `qr:${qr.id} live claimed ${bill.dueMinor}`);

      // The other till opens the bill: the claimed QR is on its UPI panel.
      const there = await station.other.newPage();
      await orderCheckout(there, 'vikram:vikram-pass');
      await method(there, 'UPI').click();
      await checkout(there).getByRole('radio', { name: 'Own UPI QR' }).click();
      await upiPanel(there).getByText('Customer says paid — check the bank / UPI app').waitFor();
      const asked: string[] = [];
      let accept = false;
      there.on('dialog', (dialog) => {
        asked.push(dialog.message());
        void (accept ? dialog.accept() : dialog.dismiss());
      });
      await shootAtBothSizes(there, `kept-qrs-new-qr-over-claim-${answer === 'It came in' ? 'came-in' : 'not-received'}`, upiPanel(there).getByRole('button', { name: 'New QR' }));
      const question = `The customer says they paid this QR of ${money(bill.dueMinor)}. A new QR cancels it: check the bank first. Make a new QR anyway?`;

      // Asked, and said no: nothing changes at the main PC.
      await upiPanel(there).getByRole('button', { name: 'New QR' }).click();
      await eventually(() => asked.length, (n) => n === 1);
      assert.deepEqual(asked, [question]);
      await afterPageTimers(there, 1000);
      assert.deepEqual(
        (await requests(bill.id)).map((q) => [q.id, q.status]),
        [[qr.id, 'claimed']],
      );

      // Asked again, and said yes: the claimed QR goes and a new one asks the whole due.
      accept = true;
      await afterPageTimers(there, 750);
      await upiPanel(there).getByRole('button', { name: 'New QR' }).click();
      await eventually(() => asked.length, (n) => n === 2);
      const all = await eventually(
        () => requests(bill.id),
        (qs) => qs.some((q) => q.id !== qr.id && OPEN.includes(q.status)),
      );
      const made = all.find((q) => q.id !== qr.id)!;
      assert.equal(all.find((q) => q.id === qr.id)?.status, 'cancelled');
      assert.equal(made.amountMinor, bill.dueMinor);

      // This station, whose QR the customer said they paid, asks whether the money came.
      const notice = moneyToCheck(page).filter({
        hasText: `The customer said they paid the UPI QR of ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7), and that QR was then cancelled. Check the bank: did the money come?`,
      });
      await notice.waitFor();
      assert.deepEqual(keptIn(station.dataDir), [`qr:${qr.id} claimCancelled claimed ${bill.dueMinor}`]);
      // The till that only showed it, whose cashier was asked before the new QR, keeps its own new QR alone.
      await eventually(() => keptIn(station.other.dataDir), (kept) => kept.join() === `qr:${made.id} live ${bill.dueMinor}`);
      assert.equal(await moneyToCheck(there).filter({ hasText: 'did the money come?' }).count(), 0, 'asked at the till that only showed it too');
      await shootAtBothSizes(page, `kept-qrs-claim-cancelled-${answer === 'It came in' ? 'came-in' : 'not-received'}`);

      await notice.getByRole('button', { name: answer }).click();
      await notice.waitFor({ state: 'detached' });
      if (answer === 'It came in') {
        const giveBack = moneyToCheck(page).filter({
          hasText: `Bill ${bill.invoiceNumber}: QR closed as received. Return ${money(bill.dueMinor)} to the customer: that payment is not on the bill.`,
        });
        await giveBack.waitFor();
        assert.deepEqual(keptIn(station.dataDir), [`return:${qr.id} cameIn ${bill.dueMinor}`]);
        await giveBack.getByRole('button', { name: 'Returned' }).click();
        await giveBack.waitFor({ state: 'detached' });
      }
      await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
      assert.deepEqual(await paymentsOf('ord-7'), []);
      assert.equal((await requestOf(bill.id, made.id))?.status, made.status, 'the other till’s new QR is left as it is');
    });
  }
});
