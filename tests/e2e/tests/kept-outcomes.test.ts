import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, method, money, moneyToCheck } from '../lib/checkout.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, owedEntriesIn, pairedStation, signIn } from '../lib/station.ts';
import { PAGE_ORIGIN } from '../lib/processes.ts';

// What the station says of a payment follows what its record holds: a
// sign-out waits for a payment on its way, a session that ends under it
// leaves it to its presser, a refusal nobody saw stays said until its
// presser has seen it, and a refusal the record could not note yet keeps the
// bill held. Priya (the demo cashier) pays ₹1,000 cash on T7 in Cashier
// Control while the development main PC holds the payment; counted from
// what the main PC recorded, whose drawer it went to and what owed.json holds.

const THOUSAND = 100000;
const TEXT = '₹1,000.00 Cash';
/** Long enough to leave the checkout and press Sign out while the main PC holds the payment. */
const HELD_MS = 6000;

interface KeptOnDisk {
  kind: string;
  state: string;
  text: string;
  why: string | null;
}

describe('an outcome the station holds in its record, for the person who pressed', () => {
  const station = pairedStation();
  const pages = pagesClosedAfterEach('kept-outcomes');
  let other: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    other = await staffApi('anita');
  });

  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const note = (page: Page) => checkout(page).locator('.lost-payment');
  const heldLine = (page: Page) => checkout(page).locator('.pay-form__held');
  const signInPage = (page: Page) => page.getByRole('dialog', { name: 'Login Form' });
  const billOf = async (orderId: string) => {
    const order = (await other.get(`/api/v1/orders/${orderId}`)).body;
    return (await other.get(`/api/v1/bills/${order.bill.id}`)).body;
  };
  const recorded = async () =>
    ((await billOf('ord-7')).payments as { kind: string; methodName: string; amountMinor: number; id: string }[])
      .filter((p) => p.kind === 'payment')
      .map((p) => [p.methodName, p.amountMinor]);
  const keptOnDisk = () => (owedEntriesIn(station.dataDir) as unknown as KeptOnDisk[]).filter((e) => e.kind === 'payment');
  /** What Priya's drawer should hold. */
  const expectedCash = async () => {
    const priya = await staffApi('priya');
    const { shift } = (await priya.get('/api/v1/shifts/current')).body;
    return (await priya.get(`/api/v1/shifts/${shift.id}`)).body.expectedCashMinor as number;
  };
  const faultsLeft = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[];

  /** Priya in Cashier Control, T7's checkout open, ₹1,000 cash typed. */
  async function t7Cash(): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill('1000.00');
    return page;
  }
  /** Pay pressed; resolves once the payment is at the main PC, which holds it as `fault` says. */
  async function pressHeld(page: Page, fault: Record<string, unknown>) {
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, delayMs: HELD_MS, ...fault });
    await pay(page).click();
    await eventually(faultsLeft, (f) => f.length === 0);
  }
  /** Anita's shift open, then Priya's ₹1,000 cash on T7 held at the main PC while she closes her checkout. */
  async function heldWithCheckoutClosed() {
    await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    const page = await t7Cash();
    const bill = await billOf('ord-7');
    await pressHeld(page, {});
    await closeCheckout(page);
    return { page, bill };
  }
  /** Another till (`api`'s session) takes cash on the bill. */
  async function cashElsewhere(api: StaffApi, billId: string, amountMinor: number) {
    const cash = (await api.get('/api/v1/billing')).body.paymentMethods.find((m: { kind: string }) => m.kind === 'cash');
    await api.ok('POST', `/api/v1/bills/${billId}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: cash.id, amountMinor }] });
  }
  async function closeCheckout(page: Page) {
    await checkout(page).getByRole('button', { name: 'Close', exact: true }).click();
    await checkout(page).waitFor({ state: 'detached' });
  }

  for (const lost of [false, true]) {
    const how = lost ? ', its answer lost too' : '';
    it(`a sign-out while the payment is on its way waits for it${how}: recorded once, in Priya's drawer`, async (t) => {
      if (station.skip(t)) return;
      const page = await t7Cash();
      const bill = await billOf('ord-7');
      const drawer = await expectedCash();
      assert.equal(await pay(page).textContent(), `Pay ${TEXT.split(' ')[0]}`, 'Pay names what it sends');
      await pressHeld(page, lost ? { loseAnswer: true } : {});
      // The first send has not ended: its answer is awaited, nothing is said of it yet.
      assert.equal(await note(page).innerText(), `Waiting for the main PC's answer for ${TEXT}…`);
      await closeCheckout(page);
      await page.getByRole('button', { name: 'Sign out', exact: true }).click();
      const finishing = page.getByRole('alertdialog', { name: 'Signing out' });
      await finishing.getByText(`Finishing ${TEXT} for bill ${bill.invoiceNumber} (T7) before signing out`, { exact: true }).waitFor();
      if (!lost) await shootAtBothSizes(page, 'kept-outcomes-signing-out');
      await signInPage(page).getByText(`${TEXT} for bill ${bill.invoiceNumber} (T7) is recorded.`, { exact: true }).waitFor();
      assert.deepEqual(await recorded(), [['Cash', THOUSAND]]);
      assert.equal(await expectedCash(), drawer + THOUSAND, "in Priya's drawer");
      assert.deepEqual(keptOnDisk(), []);
    });
  }

  it('her session expires while the payment is on its way: kept for her, named at the sign-in page, recorded once when she signs in', async (t) => {
    if (station.skip(t)) return;
    const page = await t7Cash();
    const bill = await billOf('ord-7');
    const drawer = await expectedCash();
    await pressHeld(page, {});
    await control(station.mainPc, 'POST', '/dev/sessions/expire', {});
    const kept = signInPage(page).getByRole('list', { name: 'Payments not known yet' });
    await kept
      .getByText(`Priya Nair: ${TEXT} for bill ${bill.invoiceNumber} (T7) may or may not be recorded. Sign in again to learn whether it was recorded.`, { exact: true })
      .waitFor();
    assert.deepEqual(
      keptOnDisk().map((e) => [e.state, e.text, e.why]),
      [['unknown', TEXT, 'signed-out']],
    );
    other = await staffApi('anita');
    assert.deepEqual(await recorded(), [], 'not taken without a session');
    await signIn(page, 'u-cashier');
    await eventually(recorded, (p) => p.length > 0);
    assert.deepEqual(await recorded(), [['Cash', THOUSAND]]);
    assert.equal(await expectedCash(), drawer + THOUSAND, "in Priya's drawer");
    await eventually(keptOnDisk, (e) => e.length === 0);
  });

  it('the checkout is closed while another till pays the whole bill: "not recorded" in the dock and at her sign-in until she presses Seen', async (t) => {
    if (station.skip(t)) return;
    const { page, bill } = await heldWithCheckoutClosed();
    await cashElsewhere(other, bill.id, bill.dueMinor);
    // A paid bill takes no more payments: only giving the money back is left.
    const said = `${TEXT} for bill ${bill.invoiceNumber} (T7) was not recorded: Bill ${bill.invoiceNumber} is paid. Give the money back.`;
    const notice = moneyToCheck(page).filter({ hasText: said });
    await notice.waitFor();
    assert.deepEqual(
      keptOnDisk().map((e) => [e.state, e.why]),
      [['refused', `Bill ${bill.invoiceNumber} is paid.`]],
    );
    await shootAtBothSizes(page, 'kept-outcomes-not-recorded-dock');

    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await signInPage(page).getByRole('list', { name: 'Payments not recorded' }).getByText(`Priya Nair: ${said}`, { exact: true }).waitFor();
    await shootAtBothSizes(page, 'kept-outcomes-not-recorded-sign-in');
    await signIn(page, 'u-cashier');
    await notice.waitFor();
    assert.equal(keptOnDisk().length, 1, 'kept until seen');
    await notice.getByRole('button', { name: 'Seen' }).click();
    await notice.waitFor({ state: 'detached' });
    await eventually(keptOnDisk, (e) => e.length === 0);
    assert.deepEqual(await recorded(), [['Cash', bill.dueMinor]], "only the other till's payment");
  });

  it('a refusal nobody saw is said with its Seen in the checkout that opens her bill; opening and closing it end nothing, only Seen does', async (t) => {
    if (station.skip(t)) return;
    const { page, bill } = await heldWithCheckoutClosed();
    // Another till takes ₹1,500 meanwhile: ₹758 is left, so the main PC refuses her ₹1,000.
    await cashElsewhere(other, bill.id, 150000);
    const said = `${TEXT} for bill ${bill.invoiceNumber} (T7) was not recorded: Only 758.00 is left to pay. Give the money back or take the payment again.`;
    await moneyToCheck(page).filter({ hasText: said }).waitFor();

    // She opens T7's checkout again (to print, say) without pressing Seen: it says the refusal, with its Seen.
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    const inCheckout = note(page).filter({ hasText: said });
    await inCheckout.getByRole('button', { name: 'Seen' }).waitFor();
    await afterPageTimers(page, 1000);
    assert.deepEqual(
      keptOnDisk().map((e) => e.state),
      ['refused'],
      'kept while the checkout shows it',
    );
    await shootAtBothSizes(page, 'kept-outcomes-refusal-in-checkout');
    await closeCheckout(page);
    const notice = moneyToCheck(page).filter({ hasText: said });
    await notice.waitFor();
    assert.deepEqual(
      keptOnDisk().map((e) => e.state),
      ['refused'],
      'kept after the checkout closed',
    );

    // The other till takes the ₹758 left before she presses Seen: the bill takes no more payments, and her
    // refusal says so as the bill is read again, here and at her sign-in.
    await cashElsewhere(other, bill.id, 75800);
    const closed = said.replace('Give the money back or take the payment again.', 'Give the money back.');
    const nowClosed = moneyToCheck(page).filter({ hasText: closed });
    await nowClosed.waitFor({ timeout: 30_000 });
    assert.doesNotMatch(await nowClosed.innerText(), /take the payment again/);
    await eventually(keptOnDisk, (e) => e.length === 1 && (e[0] as unknown as { billClosed?: boolean }).billClosed === true);
    await page.getByRole('button', { name: 'Sign out', exact: true }).click();
    await signInPage(page).getByRole('list', { name: 'Payments not recorded' }).getByText(`Priya Nair: ${closed}`, { exact: true }).waitFor();
    await signIn(page, 'u-cashier');
    await nowClosed.getByRole('button', { name: 'Seen' }).click();
    await nowClosed.waitFor({ state: 'detached' });
    await eventually(keptOnDisk, (e) => e.length === 0);
    assert.deepEqual(await recorded(), [['Cash', 150000], ['Cash', 75800]], "only the other till's payments");
  });

  it('the program killed (kill -9) while the main PC holds her payment, which it records: "The money was given back" waits for the bill, and names the ₹1,000 since her press before it ends', async (t) => {
    if (station.skip(t)) return;
    const page = await t7Cash();
    const bill = await billOf('ord-7');
    const drawer = await expectedCash();
    await pressHeld(page, {});
    // The program's window goes with it: no page of the old run may settle the payment once the relay is back.
    await page.goto('about:blank');
    await station.restart({ kill: true });
    await page.goto(`${PAGE_ORIGIN}/`);
    await eventually(recorded, (p) => p.length > 0);
    assert.deepEqual(await recorded(), [['Cash', THOUSAND]], 'the main PC recorded it after the kill');
    // Kept, its outcome not known: still on its way, or said unknown by the page whose request the kill cut.
    assert.deepEqual(keptOnDisk().map((e) => (e.state === 'unknown' ? 'sending' : e.state)), ['sending']);
    // The bill cannot be read at first: the choice stays open, nothing ends blind.
    const unread = await control(station.mainPc, 'POST', '/dev/faults', { method: 'GET', path: `/api/v1/bills/${bill.id}`, times: 0, status: 503, code: 'BUSY', message: 'The main PC is busy.' });
    await signIn(page, 'u-cashier');
    const held = moneyToCheck(page).filter({ hasText: `${TEXT} was on its way to the main PC when this station stopped` });
    const givenBack = held.getByRole('button', { name: 'The money was given back' });
    await held.getByText(/^What the bill holds since your press could not be read: The main PC is busy\./).waitFor();
    assert.equal(await givenBack.isDisabled(), true, 'not while the bill is not read');
    await afterPageTimers(page, 1500);
    assert.deepEqual(keptOnDisk().map((e) => e.state), ['sending']);
    await control(station.mainPc, 'DELETE', `/dev/faults/${unread.id}`);
    await held.getByRole('button', { name: 'Read the bill again' }).click();
    await held
      .getByText(`The bill holds ${TEXT} since your press: it may be yours. If you gave the money back, it is still counted in your drawer: ask a manager to refund it.`, { exact: true })
      .waitFor();
    await shootAtBothSizes(page, 'kept-outcomes-given-back-names-bill');
    await givenBack.click();
    await held.waitFor({ state: 'detached' });
    await eventually(keptOnDisk, (e) => e.length === 0);
    assert.deepEqual(await recorded(), [['Cash', THOUSAND]]);
    assert.equal(await expectedCash(), drawer + THOUSAND, 'still counted in her drawer, as she was told');
  });

  /** Vikram takes ₹1,000 cash on the bill at another till. */
  async function vikramTakes(billId: string) {
    const vikram = await staffApi('vikram');
    await vikram.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
    await cashElsewhere(vikram, billId, THOUSAND);
  }
  const REFUSED = 'The bill changed meanwhile; try again.';
  const refusal = { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, status: 409, code: 'BILL_CHANGED', message: REFUSED };
  /** Whose drawer holds what: Priya's, then Vikram's expected cash. */
  const drawers = async () => [await expectedCash(), await (async () => {
    const vikram = await staffApi('vikram');
    const { shift } = (await vikram.get('/api/v1/shifts/current')).body;
    return shift ? ((await vikram.get(`/api/v1/shifts/${shift.id}`)).body.expectedCashMinor as number) : 0;
  })()];

  // A refusal said while the record could not note it, then the page gone before the folder is mended: the disk
  // still holds the payment as sent. It is never sent again by itself; Priya, who heard the refusal, decides.
  const STOPS = [
    { name: 'the page reloaded', closedFirst: false, kill: false },
    { name: 'its checkout closed first, the program killed (kill -9) and started', closedFirst: true, kill: true },
  ];
  for (const c of STOPS) {
    it(`refused while the data folder cannot be written, ${c.name}, the folder mended: nothing is sent again, and Priya says the money went back`, async (t) => {
      if (station.skip(t)) return;
      const page = await t7Cash();
      const bill = await billOf('ord-7');
      const [priyaBefore] = await drawers();
      await control(station.mainPc, 'POST', '/dev/faults', { ...refusal, delayMs: 2500 });
      await pay(page).click();
      await eventually(keptOnDisk, (e) => e.length === 1 && e[0].state === 'sending');
      if (c.closedFirst) await closeCheckout(page);
      execFileSync('chattr', ['+i', station.dataDir]);
      try {
        if (c.closedFirst) {
          // The main PC's words, and that they are not noted: nothing asks for the money back yet.
          const told = moneyToCheck(page).filter({ hasText: `The main PC answered "${REFUSED}" for ${TEXT} on bill ${bill.invoiceNumber} (T7).` });
          await told.waitFor();
          assert.doesNotMatch(await told.innerText(), /Give the money back|take the payment again/);
          await shootAtBothSizes(page, 'kept-outcomes-refusal-not-noted-dock');
        } else {
          await checkout(page).locator('.error-text').getByText(REFUSED, { exact: true }).waitFor();
          assert.equal(await pay(page).isDisabled(), true, 'held while the refusal is not noted');
        }
        await vikramTakes(bill.id);
        if (c.kill) await station.restart({ kill: true });
        else await page.reload();
      } finally {
        execFileSync('chattr', ['-i', station.dataDir]);
      }
      await signIn(page, 'u-cashier');
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
      await afterPageTimers(page, 1500);
      assert.deepEqual(await recorded(), [['Cash', THOUSAND]], "only Vikram's: hers is not sent again");
      const held = moneyToCheck(page).filter({ hasText: `${TEXT} was on its way to the main PC when this station stopped` });
      await held.getByRole('button', { name: 'The money was given back' }).waitFor();
      assert.deepEqual(
        keptOnDisk().map((e) => e.state),
        ['sending'],
      );
      // Vikram's ₹1,000 came in since her press: it is named with the choice.
      await held.getByText(`The bill holds ${TEXT} since your press: it may be yours.`, { exact: false }).waitFor();
      if (c.kill) await shootAtBothSizes(page, 'kept-outcomes-stopped-held');
      await held.getByRole('button', { name: 'The money was given back' }).click();
      await held.waitFor({ state: 'detached' });
      await eventually(keptOnDisk, (e) => e.length === 0);
      assert.deepEqual(await recorded(), [['Cash', THOUSAND]]);
      assert.deepEqual(await drawers(), [priyaBefore, THOUSAND], "Vikram's drawer holds the ₹1,000, Priya's nothing of it");
    });
  }

  it('kept without an answer, then owed.json garbage: its repeat sends nothing until the record holds it as sent again; reloaded and mended, it goes once', async (t) => {
    if (station.skip(t)) return;
    const page = await t7Cash();
    for (let i = 0; i < 2; i++) await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, drop: true });
    await pay(page).click();
    await note(page).getByRole('button', { name: 'Send the same payment again' }).waitFor();
    assert.deepEqual(await faultsLeft(), [], 'the press and its own repeat were cut');
    const owedFile = join(station.dataDir, 'owed.json');
    const good = readFileSync(owedFile, 'utf8');
    writeFileSync(owedFile, '{"entries": [ garbage');
    try {
      // The main PC would refuse the repeat: it must not be sent while the record cannot hold it.
      await control(station.mainPc, 'POST', '/dev/faults', refusal);
      await note(page).getByRole('button', { name: 'Send the same payment again' }).click();
      await note(page).getByText(/^Nothing was sent: this station could not note that the payment goes again\. /).waitFor();
      assert.equal((await faultsLeft()).length, 1, 'nothing reached the main PC');
      assert.equal(await moneyToCheck(page).filter({ hasText: /not recorded|Give the money back/ }).count(), 0);
      await page.reload();
    } finally {
      writeFileSync(owedFile, good);
    }
    await signIn(page, 'u-cashier');
    // Her sign-in sends it once: the main PC refuses it now, and that is what she is told, once it is on disk.
    const told = moneyToCheck(page).filter({ hasText: `${TEXT} for bill` }).filter({ hasText: `was not recorded: ${REFUSED}` });
    await told.waitFor();
    assert.deepEqual(await faultsLeft(), []);
    assert.deepEqual(
      keptOnDisk().map((e) => e.state),
      ['refused'],
    );
    await afterPageTimers(page, 1500);
    assert.deepEqual(await recorded(), []);
  });

  it('refused while the data folder cannot be written: said, with Pay held until the record notes it; nothing is recorded by itself', async (t) => {
    if (station.skip(t)) return;
    const page = await t7Cash();
    await control(station.mainPc, 'POST', '/dev/faults', {
      method: 'POST',
      path: '/api/v1/bills/:id/payments',
      times: 1,
      delayMs: 2500,
      status: 409,
      code: 'BILL_CHANGED',
      message: 'The bill changed meanwhile; try again.',
    });
    await pay(page).click();
    await eventually(keptOnDisk, (e) => e.length === 1 && e[0].state === 'sending');
    execFileSync('chattr', ['+i', station.dataDir]);
    try {
      await checkout(page).locator('.error-text').getByText('The bill changed meanwhile; try again.', { exact: true }).waitFor();
      assert.match(
        await heldLine(page).innerText(),
        /^This station could not note yet what became of ₹1,000\.00 Cash: Could not save the station's record of money still owed: .+\. No other payment is taken on this bill here until it has\.$/,
      );
      assert.equal(await pay(page).isDisabled(), true, 'held while the refusal is not noted');
      // The station tries again on its watch; still not noted, still held.
      await afterPageTimers(page, 3500);
      assert.equal(await pay(page).isDisabled(), true);
      assert.deepEqual(
        keptOnDisk().map((e) => e.state),
        ['sending'],
      );
      await shootAtBothSizes(page, 'kept-outcomes-not-noted');
    } finally {
      execFileSync('chattr', ['-i', station.dataDir]);
    }
    await checkout(page).locator('.pay-form__pay:enabled').waitFor();
    await eventually(keptOnDisk, (e) => e.length === 0);
    assert.equal(await heldLine(page).count(), 0);
    // A reload and her sign-in send nothing by themselves.
    await page.reload();
    await signIn(page, 'u-cashier');
    await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
    await afterPageTimers(page, 1500);
    assert.deepEqual(await recorded(), []);
    assert.deepEqual(keptOnDisk(), []);
  });
});
