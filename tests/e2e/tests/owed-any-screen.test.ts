import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, counts, method, money, moneyToCheck, OPEN } from '../lib/checkout.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, owedEntriesIn, pairedStation, signIn, type StaffId } from '../lib/station.ts';

// What this station owes is looked after whatever screen is up, and a hold
// whose presser does not come back has an end: a UPI QR that asks too much
// while a kitchen user, a waiter or nobody is signed in is said on that
// screen and cancelled first at the next cashier's sign-in; a payment kept
// without an answer is ended by a manager who has seen the bill's payments,
// and its presser is told at their next sign-in. Through the real relay and
// the development main PC; counted from what the main PC holds, what the
// customer display asks and the station's owed.json.

const THOUSAND = 100000;
const AGAIN = 'Send the same payment again';

interface Kept {
  id: string;
  kind: string;
  state?: string;
  text?: string;
  tries?: number;
  by: { id: string };
}

describe('what the station owes, whatever screen is up and whoever comes back', () => {
  const station = pairedStation();
  const pages = pagesClosedAfterEach('owed-any-screen');
  let other: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    other = await staffApi('anita');
    await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
  });

  const { billOf, paymentsOf, requests, display, paidElsewhere, showOwnQr } = counts(
    () => other,
    () => station.mainPc,
  );
  const kept = () => owedEntriesIn(station.dataDir) as unknown as Kept[];
  const requestOf = async (billId: string, id: string) => (await requests(billId)).find((q) => q.id === id);
  const faults = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as { path: string; hits: number }[];
  const cancelsTried = async () => (await faults()).find((f) => f.path === '/api/v1/upi/requests/:id/cancel')?.hits ?? 0;
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const note = (page: Page) => checkout(page).locator('.lost-payment');

  /** Cashier Control at this station, Classic look for everyone who signs in on this page. */
  async function cashierControl(userId: StaffId = 'u-cashier') {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, userId, 'classic');
    await page.evaluate(() => {
      for (const id of ['u-owner', 'u-manager', 'u-cashier', 'u-waiter']) localStorage.setItem(`merivopos.cashierTheme.${id}`, 'classic');
    });
    return page;
  }
  const t7 = (page: Page) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / });
  const takePayment = (page: Page) => page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ });
  async function checkoutOfT7(page: Page) {
    await t7(page).click();
    await takePayment(page).click();
    await checkout(page).locator('.lost-payment').or(pay(page)).first().waitFor();
  }
  async function closeCheckout(page: Page, button: 'Close' | 'Done' = 'Close') {
    await checkout(page).getByRole('button', { name: button, exact: true }).click();
    await checkout(page).waitFor({ state: 'detached' });
  }
  async function signOut(page: Page) {
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
  }

  // A stale QR while nobody signed in may cancel it: said on the screen that is up, cancelled first at the next cashier's sign-in.
  const SCREENS: {
    screen: string;
    slug: string;
    user: StaffId | null;
    up: (page: Page) => Locator;
    notices: (page: Page) => Locator;
    who: string;
    next: StaffId;
  }[] = [
    {
      screen: 'Ravi (kitchen) signed in: the kitchen screen',
      slug: 'kitchen',
      user: 'u-kitchen',
      up: (page) => page.getByRole('heading', { name: 'Kitchen', exact: true }),
      notices: (page) => page.locator('.kitchen').getByRole('alert'),
      who: 'Ravi Kumar may not cancel that QR',
      next: 'u-cashier',
    },
    {
      screen: 'nobody signed in: the sign-in page',
      slug: 'sign-in',
      user: null,
      up: (page) => page.getByRole('dialog', { name: 'Login Form' }),
      notices: (page) => page.getByRole('dialog', { name: 'Login Form' }).getByRole('alert'),
      who: 'Nobody is signed in to cancel that QR',
      next: 'u-manager',
    },
    {
      screen: 'Arjun (waiter) signed in: Cashier Control',
      slug: 'waiter',
      user: 'u-waiter',
      up: (page) => page.getByRole('heading', { name: 'Cashier Control' }),
      notices: moneyToCheck,
      who: 'Arjun Das may not cancel that QR',
      next: 'u-cashier',
    },
  ];

  for (const c of SCREENS) {
    it(`a QR asking too much with ${c.screen} is said there, and cancelled first at the next cashier’s sign-in`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await checkoutOfT7(page);
      const { bill, qr } = await showOwnQr(page);
      assert.equal(qr.amountMinor, bill.dueMinor);
      await eventually(kept, (e) => e.length === 1 && e[0].id === `qr:${qr.id}`);
      await closeCheckout(page);
      await signOut(page);
      // Every cancel is counted, and held 4 s at the main PC so that what waits for it shows.
      await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', delayMs: 4000, times: 0 });
      if (c.user) await signIn(page, c.user);
      await c.up(page).waitFor();

      // Another till takes ₹100: the QR now asks ₹100 too much.
      await paidElsewhere(bill.id, 'pm-card', 10000);
      const rest = bill.dueMinor - 10000;
      const notice = c.notices(page).filter({
        hasText: `The customer display still asks ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7). It must not be paid: only ${money(rest)} is due now.`,
      });
      await notice.waitFor();
      assert.equal(await notice.locator('.stale-qr__why').innerText(), `${c.who}: the next cashier's sign-in here cancels it before anything else.`);
      assert.equal(await c.notices(page).count(), 1, 'said once');
      // A round later nothing was tried that this screen may not do: the QR still asks at the main PC and on the display.
      await afterPageTimers(page, 3500);
      assert.equal(await cancelsTried(), 0, 'no cancel tried');
      assert.equal((await requestOf(bill.id, qr.id))?.status, 'waiting');
      const asking = await display();
      assert.deepEqual([asking?.id, asking?.amountMinor], [qr.id, bill.dueMinor], 'the customer display still asks it');
      assert.deepEqual(kept().map((e) => e.id), [`qr:${qr.id}`]);
      await shootAtBothSizes(page, `owed-any-screen-stale-${c.slug}`);

      // The next cashier signs in: the QR is cancelled before their screen opens.
      if (c.user) await signOut(page);
      await signIn(page, c.next);
      const first = page
        .getByRole('status')
        .filter({ hasText: `Cancelling the UPI QR of ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7), which asks more than is due, before anything else…` });
      await first.waitFor();
      if (c.slug === 'kitchen') await shootAtBothSizes(page, 'owed-any-screen-cancel-first');
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
      const closed = await requestOf(bill.id, qr.id);
      assert.deepEqual([closed?.status, closed?.closeReason], ['cancelled', 'The amount due changed'], 'cancelled before Cashier Control opened');
      assert.equal(await cancelsTried(), 1);
      const shown = await display();
      assert.ok(shown?.amountMinor !== bill.dueMinor, `the customer display asks ${shown?.amountMinor}`);
      await eventually(kept, (e) => e.length === 0);
      assert.equal(await moneyToCheck(page).count(), 0, 'nothing left to say');
      assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
      assert.ok((await requests(bill.id)).every((q) => !OPEN.includes(q.status)), 'no QR of the bill left open');
    });
  }

  // A payment kept without an answer whose presser does not come back: a manager ends its hold.
  const HOLDS = [
    { first: { loseAnswer: true }, repeat: { drop: true }, made: 'recorded, its answer lost, its repeat dropped', recorded: true },
    { first: { drop: true }, repeat: { status: 500, code: 'INTERNAL', message: 'The main PC failed: database is locked' }, made: 'dropped, its repeat answered 500', recorded: false },
  ] as const;

  /** A person's open shift: what its drawer should hold. */
  const expectedCash = async (api: StaffApi) => {
    const { shift } = (await api.get('/api/v1/shifts/current')).body;
    return (await api.get(`/api/v1/shifts/${shift.id}`)).body.expectedCashMinor as number;
  };

  /** Priya with T7's checkout open and ₹1,000 cash typed, Vikram's shift open, and what both drawers held before. */
  async function priyaTypesCash() {
    const priya = await staffApi('priya');
    const vikram = await staffApi('vikram');
    await vikram.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const drawers = [await expectedCash(priya), await expectedCash(vikram)];
    const page = await cashierControl();
    await checkoutOfT7(page);
    const bill = await billOf('ord-7');
    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill('1000.00');
    return { priya, vikram, drawers, page, bill };
  }

  for (const c of HOLDS) {
    it(`Priya’s ₹1,000 cash ${c.made}: ${c.recorded ? 'Arjun cannot end its hold; ' : ''}Vikram ends it after seeing the bill, the bill takes payment here, Priya is told at her sign-in`, async (t) => {
      if (station.skip(t)) return;
      const {
        priya,
        vikram,
        drawers: [priyaBefore, vikramBefore],
        page,
        bill,
      } = await priyaTypesCash();
      for (const fault of [c.first, c.repeat]) {
        await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, ...fault });
      }
      await pay(page).click();
      // Sent, and sent again by itself, without an answer either time.
      await eventually(kept, (e) => e.length === 1 && e[0].state === 'unknown' && e[0].tries === 2);
      await note(page).getByRole('button', { name: AGAIN }).waitFor();
      assert.deepEqual(await faults(), [], 'the press and its repeat both met their fault');
      const madeFirst = c.recorded ? [['Cash', THOUSAND]] : [];
      assert.deepEqual(await paymentsOf('ord-7'), madeFirst);
      await closeCheckout(page);
      await signOut(page);

      if (c.recorded) {
        // A waiter cannot take payment at all: no way to the hold.
        await signIn(page, 'u-waiter');
        await t7(page).click();
        await takePayment(page).waitFor();
        assert.equal(await takePayment(page).isDisabled(), true, 'a waiter takes no payment');
        assert.equal(await page.getByRole('button', { name: 'End this hold' }).count(), 0);
        await signOut(page);
        // Given the right to take payments, he sees the hold and who may end it, and cannot.
        await control(station.mainPc, 'POST', '/dev/staff/arjun/permissions', { grant: ['bills.settle'] });
        await signIn(page, 'u-waiter');
        await checkoutOfT7(page);
        await note(page).getByText('An owner or a manager can end this hold after looking at the bill\'s payments ("End this hold").').waitFor();
        assert.equal(await page.getByRole('button', { name: 'End this hold' }).count(), 0, 'no end for a person without a manager’s right');
        await shootAtBothSizes(page, 'owed-any-screen-hold-who-may-end');
        await closeCheckout(page);
        await signOut(page);
        assert.equal(kept().length, 1);
      }

      // Vikram opens the bill: the hold names Priya; he looks at the bill's payments and ends it.
      await signIn(page, 'u-manager');
      await checkoutOfT7(page);
      await note(page)
        .getByText("Priya Nair's payment of ₹1,000.00 Cash got no answer: it may or may not be recorded. It is settled when Priya Nair signs in here; until then this station takes no other payment on this bill.")
        .waitFor();
      assert.equal(await pay(page).isDisabled(), true, 'held');
      await note(page).getByRole('button', { name: 'End this hold' }).click();
      const dialog = page.getByRole('dialog', { name: 'End this hold' });
      const table = dialog.getByRole('table', { name: `Bill ${bill.invoiceNumber}` });
      await table.waitFor();
      const due = bill.dueMinor - (c.recorded ? THOUSAND : 0);
      assert.deepEqual(
        (await table.getByRole('row').allInnerTexts()).map((r) => r.replace(/\s+/g, ' ').trim()),
        [...(c.recorded ? [`Cash ${money(THOUSAND)}`] : ['No payments are recorded on this bill.']), `Total ${money(bill.totalMinor)}`, `Due ${money(due)}`],
      );
      await shootAtBothSizes(page, `owed-any-screen-end-hold-${c.recorded ? 'recorded' : 'not-recorded'}`);
      await dialog.getByRole('button', { name: 'End this hold' }).click();
      await dialog.waitFor({ state: 'detached' });
      await note(page).waitFor({ state: 'detached' });
      const [endedEntry] = await eventually(kept, (e) => e.length === 1 && e[0].kind === 'ended');
      assert.deepEqual([endedEntry.by.id, endedEntry.text], ['u-cashier', '₹1,000.00 Cash'], 'kept for its presser');
      assert.deepEqual(await paymentsOf('ord-7'), madeFirst, 'nothing sent by the end');

      // The bill takes payment at this station again: Vikram takes what is due.
      await pay(page).filter({ hasText: money(due) }).click();
      await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
      assert.deepEqual(await paymentsOf('ord-7'), [...madeFirst, ['Cash', due]]);
      assert.equal(await expectedCash(vikram), vikramBefore + due);
      await closeCheckout(page, 'Done');
      await signOut(page);

      // The sign-in page names it for Priya; she signs in: she is told what the bill holds now, nothing of hers is
      // sent, and it stays until she has seen it.
      const ended = `₹1,000.00 Cash for bill ${bill.invoiceNumber} (T7) was ended by Vikram Shah`;
      assert.equal(
        await page.getByRole('list', { name: 'Payment holds ended' }).innerText(),
        `Priya Nair: ${ended}. What the bill holds now is shown when Priya Nair signs in here.`,
      );
      const endedText = `${ended}; the bill shows now: ${c.recorded ? `${money(THOUSAND)} Cash, ` : ''}${money(due)} Cash; paid. The bill takes no more payments: if none of its payments is yours, give the money back.`;
      if (c.recorded) await shootAtBothSizes(page, 'owed-any-screen-hold-ended-sign-in');
      await signIn(page, 'u-cashier');
      const told = moneyToCheck(page).filter({ hasText: endedText });
      await told.waitFor();
      await afterPageTimers(page, 1500);
      assert.deepEqual(await paymentsOf('ord-7'), [...madeFirst, ['Cash', due]], 'the main PC holds what it held');
      assert.equal(await expectedCash(priya), priyaBefore + (c.recorded ? THOUSAND : 0));
      assert.deepEqual(kept().map((e) => e.kind), ['ended']);
      await shootAtBothSizes(page, `owed-any-screen-hold-ended-told-${c.recorded ? 'recorded' : 'not-recorded'}`);
      await told.getByRole('button', { name: 'Seen' }).click();
      await told.waitFor({ state: 'detached' });
      await eventually(kept, (e) => e.length === 0);
    });
  }
  it('Priya’s ₹1,000 cash held at the main PC, the program killed (kill -9): Vikram ends its hold, her payment lands after; she is told what the bill holds when she is told', async (t) => {
    if (station.skip(t)) return;
    const {
      priya,
      vikram,
      drawers: [priyaBefore, vikramBefore],
      page,
      bill,
    } = await priyaTypesCash();
    // Held long enough for the restart and Vikram's end; recorded then, its answer lost.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, delayMs: 30_000, loseAnswer: true });
    await pay(page).click();
    await eventually(faults, (f) => f.length === 0);
    await station.restart({ kill: true });

    await signIn(page, 'u-manager');
    await checkoutOfT7(page);
    await note(page).getByRole('button', { name: 'End this hold' }).click();
    const dialog = page.getByRole('dialog', { name: 'End this hold' });
    const table = dialog.getByRole('table', { name: `Bill ${bill.invoiceNumber}` });
    await table.waitFor();
    assert.deepEqual(
      (await table.getByRole('row').allInnerTexts()).map((r) => r.replace(/\s+/g, ' ').trim()),
      ['No payments are recorded on this bill.', `Total ${money(bill.totalMinor)}`, `Due ${money(bill.dueMinor)}`],
    );
    await dialog.getByRole('button', { name: 'End this hold' }).click();
    await dialog.waitFor({ state: 'detached' });
    await eventually(kept, (e) => e.length === 1 && e[0].kind === 'ended');
    assert.deepEqual(await paymentsOf('ord-7'), [], 'ended before her payment landed');

    // Her payment lands after the end, in her drawer; Vikram's checkout then asks for the rest, and he takes it.
    await eventually(() => paymentsOf('ord-7'), (p) => p.length === 1, 60_000);
    const rest = bill.dueMinor - THOUSAND;
    await pay(page).filter({ hasText: money(rest) }).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Cash', THOUSAND],
      ['Cash', rest],
    ]);
    assert.deepEqual([await expectedCash(priya), await expectedCash(vikram)], [priyaBefore + THOUSAND, vikramBefore + rest]);
    await closeCheckout(page, 'Done');
    await signOut(page);

    const ended = `₹1,000.00 Cash for bill ${bill.invoiceNumber} (T7) was ended by Vikram Shah`;
    assert.equal(
      await page.getByRole('list', { name: 'Payment holds ended' }).innerText(),
      `Priya Nair: ${ended}. What the bill holds now is shown when Priya Nair signs in here.`,
    );
    await signIn(page, 'u-cashier');
    const told = moneyToCheck(page).filter({ hasText: `${ended}; the bill shows now: ${money(THOUSAND)} Cash, ${money(rest)} Cash; paid. The bill takes no more payments: if none of its payments is yours, give the money back.` });
    await told.waitFor();
    await shootAtBothSizes(page, 'owed-any-screen-hold-ended-landed-after');
    await told.getByRole('button', { name: 'Seen' }).click();
    await told.waitFor({ state: 'detached' });
    await eventually(kept, (e) => e.length === 0);
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Cash', THOUSAND],
      ['Cash', rest],
    ]);
  });

  // Priya's ₹1,000 cash kept without an answer, and the whole bill then paid at another till; with `paidBefore`, another
  // till's ₹1,000 cash was on the bill before her press: it cannot be hers, and is not named as if it might be.
  for (const { endedFirst, paidBefore } of [
    { endedFirst: true, paidBefore: false },
    { endedFirst: false, paidBefore: false },
    { endedFirst: true, paidBefore: true },
  ]) {
    const how = endedFirst ? 'Vikram ends it from the bill itself, and Priya is told what the bill holds' : 'Priya signs in first and is told only to give the money back';
    it(`a hold on a bill paid at another till${paidBefore ? ' that held ₹1,000 cash before her press' : ''}: ${how}${paidBefore ? ' since her press' : ''}`, async (t) => {
      if (station.skip(t)) return;
      const cash = (await other.get('/api/v1/billing')).body.paymentMethods.find((m: { kind: string }) => m.kind === 'cash');
      if (paidBefore) await paidElsewhere((await billOf('ord-7')).id, cash.id, THOUSAND);
      const { page, bill } = await priyaTypesCash();
      for (let i = 0; i < 2; i++) await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, drop: true });
      await pay(page).click();
      await eventually(kept, (e) => e.length === 1 && e[0].state === 'unknown' && e[0].tries === 2);
      await closeCheckout(page);
      await signOut(page);
      await paidElsewhere(bill.id, cash.id, bill.dueMinor);

      if (endedFirst) {
        await signIn(page, 'u-manager');
        await page.getByRole('tab', { name: /^Bills/ }).click();
        await page.locator('.bills-panel__table tbody tr', { hasText: bill.invoiceNumber }).click();
        const view = page.locator('.dialog.bill-view');
        await view.locator('.lost-payment').getByText("Priya Nair's payment of ₹1,000.00 Cash got no answer", { exact: false }).waitFor();
        await shootAtBothSizes(page, 'owed-any-screen-hold-on-paid-bill');
        await view.getByRole('button', { name: 'End this hold' }).click();
        const dialog = page.getByRole('dialog', { name: 'End this hold' });
        await dialog.getByRole('table').waitFor();
        await dialog.getByText('If its money is not among the payments above, give it back: this bill takes no more payments.', { exact: false }).waitFor();
        await dialog.getByRole('button', { name: 'End this hold' }).click();
        await dialog.waitFor({ state: 'detached' });
        await eventually(kept, (e) => e.length === 1 && e[0].kind === 'ended');
        await view.getByRole('button', { name: 'Close' }).first().click();
        await signOut(page);
      }
      await signIn(page, 'u-cashier');
      const told = moneyToCheck(page).filter({
        hasText: endedFirst
          ? `₹1,000.00 Cash for bill ${bill.invoiceNumber} (T7) was ended by Vikram Shah; the bill shows now: ${
              paidBefore
                ? `${money(bill.dueMinor)} Cash since your press, besides ${money(THOUSAND)} paid before it; paid. The bill takes no more payments: if none of the payments since your press is yours, give the money back.`
                : `${money(bill.dueMinor)} Cash; paid. The bill takes no more payments: if none of its payments is yours, give the money back.`
            }`
          : `₹1,000.00 Cash for bill ${bill.invoiceNumber} (T7) was not recorded: Bill ${bill.invoiceNumber} is paid. Give the money back.`,
      });
      await told.waitFor();
      if (!endedFirst) assert.doesNotMatch(await told.innerText(), /take the payment again/);
      await told.getByRole('button', { name: 'Seen' }).click();
      await told.waitFor({ state: 'detached' });
      await eventually(kept, (e) => e.length === 0);
      assert.deepEqual(await paymentsOf('ord-7'), [...(paidBefore ? [['Cash', THOUSAND]] : []), ['Cash', bill.dueMinor]], "only the other till's payments");
    });
  }
});
