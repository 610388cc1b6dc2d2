import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { control, relayApi } from '../lib/relays.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation, signIn, type StaffId } from '../lib/station.ts';
import { money } from '../lib/faults.ts';

// A payment whose outcome the station does not know stays in the station's
// record (owed.json) until an answer of the main PC tells: an error on its
// repeat is no answer, it is sent again only in the session of the person
// who pressed it, and meanwhile this station takes no other payment on the
// bill, while another till still may. Through the real relay and the
// development main PC; counted from what the main PC recorded, whose drawer
// it went to, and what the station's disk holds.

const plain = (minor: number) => (minor / 100).toFixed(2);
const THOUSAND = 100000;
const AGAIN = 'Send the same payment again';
const HELD = 'No other payment is taken on this bill here until it is known whether that payment was recorded.';

/** Answers of the main PC to a repeat that say nothing of the payment. */
const ERRORS = {
  500: { status: 500, code: 'INTERNAL', message: 'The main PC failed: database is locked' },
  503: { status: 503, code: 'UNAVAILABLE', message: 'The main PC is busy. Try again in a moment.' },
  401: { status: 401, code: 'UNAUTHENTICATED', message: 'Your session has ended. Please sign in again.' },
} as const;

interface Payment {
  kind: string;
  methodName: string;
  amountMinor: number;
}
interface KeptOnDisk {
  kind: string;
  state: string;
  text: string;
  why: string | null;
  by: { id: string; name: string };
}

describe('a payment whose outcome is not known is kept until an answer tells', () => {
  const station = pairedStation({ otherStation: true });
  const pages = pagesClosedAfterEach('kept-payments');
  let reader: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    // What a failed case left on this station's disk is not the next case's.
    const { body } = await relayApi('GET', '/kesta/owed');
    for (const e of body.entries as { id: string }[]) await relayApi('DELETE', `/kesta/owed?id=${encodeURIComponent(e.id)}`);
    reader = await staffApi('anita');
  });

  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const method = (page: Page, name: string) => checkout(page).getByRole('radio', { name, exact: true });
  const note = (page: Page) => checkout(page).locator('.lost-payment');
  const upiPanel = (page: Page) => checkout(page).getByRole('region', { name: 'UPI QR' });
  const notRecorded = (page: Page) => page.getByText(/was not recorded|paid at another till/);
  const billOf = async (orderId: string) => {
    const order = (await reader.get(`/api/v1/orders/${orderId}`)).body;
    return (await reader.get(`/api/v1/bills/${order.bill.id}`)).body;
  };
  const paymentsOf = async (orderId: string) => ((await billOf(orderId)).payments as Payment[]).filter((p) => p.kind === 'payment');
  const recorded = async (orderId: string) => (await paymentsOf(orderId)).map((p) => [p.methodName, p.amountMinor]);
  const faultsLeft = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[];
  /** This station's kept payments, as its disk holds them. */
  const keptOnDisk = () => (owedEntriesIn(station.dataDir) as unknown as KeptOnDisk[]).filter((e) => e.kind === 'payment');
  /** A person's open shift: what its drawer should hold. */
  const expectedCash = async (api: StaffApi) => {
    const { shift } = (await api.get('/api/v1/shifts/current')).body;
    return (await api.get(`/api/v1/shifts/${shift.id}`)).body.expectedCashMinor as number;
  };
  /** The next payments to the main PC: the press meets `first`, its repeat `then`. */
  async function faults(first: Record<string, unknown>, then: Record<string, unknown>) {
    for (const fault of [first, then]) await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, ...fault });
  }

  async function cashierControl(userId: StaffId): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, userId, 'classic');
    return page;
  }
  /** T7's checkout in Cashier Control's classic floor. */
  async function tableCheckout(page: Page) {
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  /** T7's checkout on the harness's order screen of a station. */
  async function harnessCheckout(page: Page, user: string) {
    pages.push(page);
    await openHarness(page, { screen: 'order', order: 'ord-7', signin: `${user}:${user}-pass`, look: 'classic', theme: 'classic' });
    await page.locator('.order-card__number').waitFor();
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  async function typePayment(page: Page, name: string, amountMinor: number | null) {
    await method(page, name).click();
    await checkout(page).getByLabel('Amount').fill(amountMinor === null ? '' : plain(amountMinor));
  }
  /**
   * The note offers the repeat once the station's own repeat has had its
   * answer too: not in the second before it goes.
   */
  async function repeatOffered(page: Page) {
    const again = note(page).getByRole('button', { name: AGAIN });
    await again.or(notRecorded(page)).first().waitFor();
    assert.equal(await notRecorded(page).count(), 0, `never called not recorded: ${await notRecorded(page).allInnerTexts()}`);
    assert.deepEqual(await faultsLeft(), [], 'offered only after the press and its own repeat');
  }
  /** While the payment is not known: no Pay here, and the form says why. */
  async function assertHeld(page: Page) {
    assert.equal(await pay(page).isDisabled(), true, 'no other payment on this bill while that one is not known');
    assert.deepEqual(await checkout(page).locator('.pay-form__held').allInnerTexts(), [HELD]);
  }

  // The repeat of a payment meets an error that is not the payment's answer.
  const REPEATS = [
    { method: 'Card', first: 'loseAnswer', repeat: 500, whole: false },
    { method: 'Card', first: 'drop', repeat: 503, whole: false },
    { method: 'Cash', first: 'loseAnswer', repeat: 503, whole: false },
    { method: 'Cash', first: 'loseAnswer', repeat: 401, whole: false },
    { method: 'Card', first: 'drop', repeat: 401, whole: false },
    { method: 'Cash', first: 'loseAnswer', repeat: 500, whole: true },
  ] as const;

  for (const c of REPEATS) {
    const amount = c.whole ? 'the whole bill' : '₹1,000';
    const made = c.first === 'loseAnswer' ? 'recorded with its answer lost' : 'dropped';
    it(`${c.method} for ${amount} ${made}, its repeat answered ${c.repeat}: still unknown and kept; settled as one payment`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl('u-cashier');
      await tableCheckout(page);
      const bill = await billOf('ord-7');
      const minor = c.whole ? bill.dueMinor : THOUSAND;
      const text = `${money(minor)} ${c.method}`;
      const error = ERRORS[c.repeat];
      await typePayment(page, c.method, c.whole ? null : minor);
      await faults({ [c.first]: true }, error);
      await pay(page).click();
      const madeFirst = c.first === 'loseAnswer' ? [[c.method, minor]] : [];

      if (c.repeat === 401) {
        // The session ended: the sign-in page names the payment, and nothing is sent until its cashier is back.
        const kept = page.getByRole('list', { name: 'Payments not known yet' });
        await page.getByRole('dialog', { name: 'Login Form' }).waitFor();
        assert.equal(await kept.count(), 1, 'the sign-in page names the payment');
        assert.equal(await kept.innerText(), `Priya Nair: ${text} for bill ${bill.invoiceNumber} (T7) may or may not be recorded. Sign in again to learn whether it was recorded.`);
        const [entry] = await eventually(keptOnDisk, (e) => e.length === 1 && e[0].state === 'unknown');
        assert.deepEqual([entry.text, entry.why, entry.by.id], [text, 'signed-out', 'u-cashier']);
        assert.deepEqual(await faultsLeft(), [], 'both faults fired');
        assert.deepEqual(await recorded('ord-7'), madeFirst);
        await signIn(page, 'u-cashier');
        await eventually(() => recorded('ord-7'), (p) => p.length === 1);
      } else {
        await repeatOffered(page);
        assert.equal(
          await note(page).locator('p').innerText(),
          `${text} may or may not be recorded: the main PC answered "${error.message}${error.message.endsWith('.') ? '' : '.'}" "${AGAIN}" repeats this same payment; the main PC cannot record it twice.`,
        );
        // The whole bill shows paid once the main PC's change comes in: nothing is offered to pay either way.
        if (c.whole) assert.equal(await checkout(page).locator('.pay-form__pay:enabled').count(), 0, 'no other payment on this bill');
        else await assertHeld(page);
        assert.deepEqual(await recorded('ord-7'), madeFirst);
        const [entry] = await eventually(keptOnDisk, (e) => e.length === 1 && e[0].state === 'unknown');
        assert.deepEqual([entry.text, entry.why, entry.by.id], [text, error.message, 'u-cashier']);
        await note(page).getByRole('button', { name: AGAIN }).click();
        await note(page).getByText(`${text} is recorded.`).waitFor();
        if (c.whole) await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
        else await pay(page).filter({ hasText: money(bill.dueMinor - minor) }).waitFor();
        assert.equal(await notRecorded(page).count(), 0, 'its own payment is never another till’s');
      }
      assert.deepEqual(await recorded('ord-7'), [[c.method, minor]]);
      await eventually(keptOnDisk, (e) => e.length === 0);
    });
  }

  // A kept payment is settled only in the session of the person who pressed it.
  it('Priya’s cash kept without an answer: Vikram sees whose it is and takes nothing; Priya signs in and it goes to her drawer, once', async (t) => {
    if (station.skip(t)) return;
    const priya = await staffApi('priya');
    const vikram = await staffApi('vikram');
    await vikram.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const [priyaBefore, vikramBefore] = [await expectedCash(priya), await expectedCash(vikram)];
    const page = await cashierControl('u-cashier');
    await tableCheckout(page);
    await typePayment(page, 'Cash', THOUSAND);
    await faults({ drop: true }, { drop: true });
    await pay(page).click();
    await repeatOffered(page);
    assert.equal(
      await note(page).locator('p').innerText(),
      `No answer came back for ₹1,000.00 Cash, also when it was sent again: it may or may not be recorded. "${AGAIN}" repeats this same payment; the main PC cannot record it twice.`,
    );
    assert.deepEqual(keptOnDisk().map((e) => [e.state, e.text, e.by.id]), [['unknown', '₹1,000.00 Cash', 'u-cashier']]);

    await checkout(page).getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await page.evaluate(() => localStorage.setItem('merivopos.cashierTheme.u-manager', 'classic'));
    await signIn(page, 'u-manager');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
    await tableCheckout(page);
    await note(page).waitFor();
    assert.equal(
      await note(page).locator('p').first().innerText(),
      "Priya Nair's payment of ₹1,000.00 Cash got no answer: it may or may not be recorded. It is settled when Priya Nair signs in here; until then this station takes no other payment on this bill.",
    );
    assert.equal(await note(page).getByRole('button', { name: AGAIN }).count(), 0, 'no repeat in another person’s session');
    await assertHeld(page);
    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
    assert.equal(await upiPanel(page).getByRole('button', { name: 'Show UPI QR' }).isDisabled(), true);
    await shootAtBothSizes(page, 'kept-payments-another-persons');
    assert.deepEqual(await recorded('ord-7'), [], 'nothing sent in Vikram’s session');
    assert.equal(await expectedCash(vikram), vikramBefore);
    assert.equal(keptOnDisk().length, 1);

    await checkout(page).getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await signIn(page, 'u-cashier');
    await eventually(() => recorded('ord-7'), (p) => p.length > 0);
    assert.deepEqual(await recorded('ord-7'), [['Cash', THOUSAND]]);
    assert.equal(await expectedCash(priya), priyaBefore + THOUSAND, 'in Priya’s drawer');
    assert.equal(await expectedCash(vikram), vikramBefore, 'not in Vikram’s');
    await eventually(keptOnDisk, (e) => e.length === 0);
  });

  // While this station does not know a payment, no other method takes money here; another till still may.
  const HOLDS = [
    { first: 'drop', qrOpen: false },
    { first: 'loseAnswer', qrOpen: true },
  ] as const;

  for (const c of HOLDS) {
    const made = c.first === 'drop' ? 'dropped' : 'recorded';
    const qr = c.qrOpen ? 'a UPI QR open before it: Verify waits' : 'Show UPI QR waits';
    it(`cash ₹1,000 ${made}, then no answer twice; ${qr}; the other till pays meanwhile; settled as one cash, then UPI works`, async (t) => {
      if (station.skip(t)) return;
      await reader.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
      const here = await station.newPage();
      const there = await station.other.newPage();
      await Promise.all([harnessCheckout(here, 'priya'), harnessCheckout(there, 'anita')]);
      const bill = await billOf('ord-7');
      const upi = async () => {
        await method(here, 'UPI').click();
        await checkout(here).getByRole('radio', { name: 'Own UPI QR' }).click();
      };
      if (c.qrOpen) {
        await upi();
        await checkout(here).getByLabel('UPI amount').fill(plain(THOUSAND));
        await upiPanel(here).getByRole('button', { name: 'Show UPI QR' }).click();
        await upiPanel(here).locator('.qr-panel__amount').filter({ hasText: money(THOUSAND) }).waitFor();
      }
      await typePayment(here, 'Cash', THOUSAND);
      await faults({ [c.first]: true }, { drop: true });
      await pay(here).click();
      await repeatOffered(here);
      assert.deepEqual(keptOnDisk().map((e) => [e.state, e.text]), [['unknown', '₹1,000.00 Cash']]);

      await upi();
      const takes = upiPanel(here).getByRole('button', { name: c.qrOpen ? 'Verify payment' : 'Show UPI QR' });
      await takes.waitFor();
      assert.equal(await takes.isDisabled(), true, 'no UPI payment taken here while the cash is not known');
      if (c.qrOpen) assert.equal(await upiPanel(here).getByRole('button', { name: 'New QR' }).isDisabled(), true);
      const held = upiPanel(here).locator('.pay-form__held');
      assert.deepEqual(await held.allInnerTexts(), [HELD]);
      await shootAtBothSizes(here, `kept-payments-held-${c.first}`, takes);

      // The other till takes ₹100 on the same bill at the same moment; this one still holds.
      const firstMade = c.first === 'loseAnswer' ? THOUSAND : 0;
      await typePayment(there, 'Cash', 10000);
      await pay(there).click();
      await pay(there).filter({ hasText: money(bill.dueMinor - firstMade - 10000) }).waitFor();
      await checkout(here).locator('.pay-form__due').filter({ hasText: money(bill.dueMinor - firstMade - 10000) }).waitFor();
      assert.deepEqual(await held.allInnerTexts(), [HELD]);
      assert.equal(await takes.isDisabled(), true);
      assert.equal(await note(here).getByRole('button', { name: AGAIN }).count(), 1);
      const atHold = await recorded('ord-7');
      assert.deepEqual(atHold.filter(([m]) => m === 'UPI'), [], 'no UPI payment while the cash is not known');
      assert.deepEqual(atHold.sort(), (c.first === 'loseAnswer' ? [['Cash', THOUSAND], ['Cash', 10000]] : [['Cash', 10000]]).sort());

      await note(here).getByRole('button', { name: AGAIN }).click();
      await note(here).getByText('₹1,000.00 Cash is recorded.').waitFor();
      await eventually(keptOnDisk, (e) => e.length === 0);
      // The UPI panel takes money again.
      if (!c.qrOpen) {
        await checkout(here).getByLabel('UPI amount').fill(plain(THOUSAND));
        await upiPanel(here).getByRole('button', { name: 'Show UPI QR' }).click();
      }
      await upiPanel(here).getByRole('button', { name: 'Verify payment' }).click();
      await upiPanel(here).getByText(`Last UPI payment verified (${money(THOUSAND)}`).waitFor();
      assert.equal(await notRecorded(here).count(), 0);
      assert.deepEqual(
        (await recorded('ord-7')).sort(),
        [
          ['Cash', THOUSAND],
          ['Cash', 10000],
          ['UPI', THOUSAND],
        ].sort(),
      );
    });
  }
});
