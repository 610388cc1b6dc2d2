import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, counts, method, moneyToCheck, OPEN, upiPanel } from '../lib/checkout.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, owedEntriesIn, pairedStation, signIn } from '../lib/station.ts';

// A station whose record of money owed cannot be read takes no money, and a
// UPI QR is asked for only once that record holds the ask. The record is spoiled on the
// station's disk (garbage, a directory in its place, full, a data folder that
// cannot be written) under a signed-in cashier; counted from what the main
// PC holds (payments, UPI requests, the customer display) and owed.json.

const THOUSAND = 100000;
const AGAIN = 'Send the same payment again';
const NOT_KEPT = 'No QR was made: this station could not keep a record of it. ';
const UNREADABLE = 'No money is taken at this station while it cannot read its record of money owed. ';

describe("a record of money owed that cannot be read or written takes no money", () => {
  const station = pairedStation();
  const pages = pagesClosedAfterEach('record-faults');
  let other: StaffApi;
  const owedFile = () => join(station.dataDir, 'owed.json');

  beforeEach(async () => {
    if (station.pending) return;
    // Whatever a failed case left spoiled is not the next case's.
    execFileSync('chattr', ['-i', station.dataDir]);
    rmSync(owedFile(), { recursive: true, force: true });
    await station.reset();
    other = await staffApi('anita');
  });

  const { billOf, paymentsOf, requests, display } = counts(
    () => other,
    () => station.mainPc,
  );
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const shownQr = (page: Page) => upiPanel(page).getByRole('img', { name: 'UPI QR code' });
  const openQrs = async (billId: string) => (await requests(billId)).filter((q) => OPEN.includes(q.status));
  const faultsLeft = async () => (await control(station.mainPc, 'GET', '/dev/state')).faults as unknown[];

  async function cashierControl(): Promise<Page> {
    const page = await station.newPage();
    pages.push(page);
    await openCashierControl(page, 'u-cashier', 'classic');
    return page;
  }
  async function t7Checkout(page: Page) {
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  async function ownQrTab(page: Page) {
    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
  }

  /** Ways the record cannot be read under a signed-in cashier; each gives back what it took. */
  const UNREADABLE_WAYS = [
    {
      name: 'owed.json garbage',
      spoil: () => {
        const kept = readFileSync(owedFile(), 'utf8');
        writeFileSync(owedFile(), '{"entries": [ this is not json');
        return () => writeFileSync(owedFile(), kept);
      },
    },
    {
      name: 'the data folder a link that leads nowhere',
      spoil: () => {
        const away = `${station.dataDir}.away`;
        renameSync(station.dataDir, away);
        symlinkSync(join(station.dataDir, '..', 'storage-not-there'), station.dataDir);
        return () => {
          unlinkSync(station.dataDir);
          renameSync(away, station.dataDir);
        };
      },
    },
  ];

  for (const way of UNREADABLE_WAYS) {
    it(`cash kept unknown, then ${way.name} and the page reloaded: no payment and no QR while unreadable; mended, the kept cash is settled once`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await t7Checkout(page);
      const bill = await billOf('ord-7');
      await method(page, 'Cash').click();
      await checkout(page).getByLabel('Amount').fill('1000.00');
      for (let i = 0; i < 2; i++) await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, drop: true });
      await pay(page).click();
      await checkout(page).locator('.lost-payment').getByRole('button', { name: AGAIN }).waitFor();
      assert.deepEqual(await faultsLeft(), [], 'the press and its own repeat were cut');
      const notice = moneyToCheck(page).filter({ hasText: UNREADABLE });
      const mend = way.spoil();
      try {
        await page.reload();
        await signIn(page, 'u-cashier');
        await t7Checkout(page);
        assert.equal(await pay(page).isDisabled(), true, 'no payment while the record cannot be read');
        await ownQrTab(page);
        const show = upiPanel(page).getByRole('button', { name: 'Show UPI QR' });
        assert.equal(await show.isDisabled(), true, 'no QR while the record cannot be read');
        assert.match(await upiPanel(page).locator('.pay-form__held').innerText(), new RegExp(`^${UNREADABLE}The station's record of money still owed could not be read: .+`));
        await notice.waitFor();
        if (way.name === 'owed.json garbage') await shootAtBothSizes(page, 'record-faults-unreadable', show);
        assert.deepEqual(await requests(bill.id), []);
        assert.deepEqual(await paymentsOf('ord-7'), []);
      } finally {
        mend();
      }
      await eventually(() => paymentsOf('ord-7'), (p) => p.length > 0);
      await checkout(page).getByText('₹1,000.00 Cash is recorded.', { exact: true }).waitFor();
      await notice.waitFor({ state: 'detached' });
      await eventually(() => owedEntriesIn(station.dataDir), (e) => e.length === 0);
      assert.deepEqual(await paymentsOf('ord-7'), [['Cash', THOUSAND]]);
      assert.deepEqual(await requests(bill.id), []);
    });
  }

  it('cash kept unknown, then the data folder a link that leads nowhere under a page that is up: said in the dock and at the sign-in page within one read, Pay held; put back, the cash is listed again and settled once', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl();
    await t7Checkout(page);
    await method(page, 'Cash').click();
    await checkout(page).getByLabel('Amount').fill('1000.00');
    for (let i = 0; i < 2; i++) await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/payments', times: 1, drop: true });
    await pay(page).click();
    await checkout(page).locator('.lost-payment').getByRole('button', { name: AGAIN }).waitFor();
    const notice = moneyToCheck(page).filter({ hasText: UNREADABLE });
    const kept = () => owedEntriesIn(station.dataDir).map((e) => [e.kind, e.state]);
    assert.deepEqual(kept(), [['payment', 'unknown']]);
    const signInPage = page.getByRole('dialog', { name: 'Login Form' });
    const unreadableThere = signInPage.getByRole('alert').filter({ hasText: UNREADABLE });
    const listed = signInPage.getByRole('list', { name: 'Payments not known yet' }).getByText(/^Priya Nair: ₹1,000\.00 Cash for bill /);
    const mend = UNREADABLE_WAYS[1].spoil();
    try {
      // No press, no reload: the page's own reads find it.
      await notice.waitFor();
      assert.match(await checkout(page).locator('.pay-form__held').innerText(), new RegExp(`^${UNREADABLE}`));
      assert.equal(await pay(page).isDisabled(), true);
      await checkout(page).getByRole('button', { name: 'Close', exact: true }).click();
      await page.getByRole('button', { name: 'Sign out', exact: true }).click();
      await unreadableThere.waitFor();
      await page.reload();
      await unreadableThere.waitFor();
      await shootAtBothSizes(page, 'record-faults-unreadable-sign-in');
      assert.equal(await listed.count(), 0, 'not read: nothing is listed as if it were all');
      assert.deepEqual(await paymentsOf('ord-7'), []);
    } finally {
      mend();
    }
    // Read again while the sign-in page is up: the word goes and the kept cash is listed.
    await listed.waitFor();
    await unreadableThere.waitFor({ state: 'detached' });
    assert.deepEqual(kept(), [['payment', 'unknown']]);
    await signIn(page, 'u-cashier');
    await eventually(() => paymentsOf('ord-7'), (p) => p.length > 0);
    await eventually(() => owedEntriesIn(station.dataDir), (e) => e.length === 0);
    assert.deepEqual(await paymentsOf('ord-7'), [['Cash', THOUSAND]]);
  });

  /** Ways the record cannot keep a QR once the checkout is open; each undone by `mend`. */
  const FAULTS = [
    {
      name: 'garbage',
      spoil: (file: string) => writeFileSync(file, 'garbage'),
      why: /^The station's record of money still owed could not be read: .+\.$/,
      unreadable: true,
    },
    {
      name: 'a directory',
      spoil: (file: string) => {
        rmSync(file, { force: true });
        mkdirSync(file);
      },
      why: /^The station's record of money still owed could not be read: .+\.$/,
      unreadable: true,
    },
    {
      name: 'full',
      spoil: (file: string) => writeFileSync(file, JSON.stringify({ entries: Array.from({ length: 200 }, (_, i) => ({ id: `filler:${i}`, kind: 'filler' })) })),
      why: /^The station's record is full: it holds 200 entries\.$/,
      unreadable: false,
    },
    {
      // Room for the ask alone: the QR it makes could not be kept beside it.
      name: 'one entry short of full',
      spoil: (file: string) => writeFileSync(file, JSON.stringify({ entries: Array.from({ length: 199 }, (_, i) => ({ id: `filler:${i}`, kind: 'filler' })) })),
      why: /^The station's record has room for 1 more entry, and a new UPI QR needs 2\.$/,
      unreadable: false,
    },
    {
      name: 'in a data folder that cannot be written',
      spoil: (file: string) => execFileSync('chattr', ['+i', join(file, '..')]),
      why: /^Could not save the station's record of money still owed: .+\.$/,
      unreadable: false,
    },
  ];
  const mend = (file: string) => {
    execFileSync('chattr', ['-i', join(file, '..')]);
    rmSync(file, { recursive: true, force: true });
  };

  for (const fault of FAULTS) {
    it(`owed.json ${fault.name}: Show UPI QR asks the main PC for nothing, and says why`, async (t) => {
      if (station.skip(t)) return;
      const page = await cashierControl();
      await t7Checkout(page);
      const bill = await billOf('ord-7');
      await ownQrTab(page);
      fault.spoil(owedFile());
      try {
        const show = upiPanel(page).getByRole('button', { name: 'Show UPI QR' });
        const said = upiPanel(page).locator('.error-text').filter({ hasText: NOT_KEPT });
        const held = upiPanel(page).locator('.pay-form__held');
        if (fault.unreadable) {
          // The page reads the record again every few seconds, so an unreadable one may be
          // found before the press (the button is then held) or by it: either way nothing is
          // asked, and the reason stands beside the held button.
          if (await show.isEnabled()) await show.click({ force: true });
          await held.filter({ hasText: UNREADABLE }).or(shownQr(page)).first().waitFor();
          assert.match((await held.innerText()).slice(UNREADABLE.length), fault.why);
          assert.equal(await show.isDisabled(), true, 'no money is taken here until the record reads again');
          if (await said.count()) assert.match((await said.innerText()).slice(NOT_KEPT.length), fault.why);
        } else {
          await show.click();
          await said.or(shownQr(page)).first().waitFor();
          await said.waitFor();
          assert.match((await said.innerText()).slice(NOT_KEPT.length), fault.why);
        }
        assert.deepEqual(await requests(bill.id), [], 'nothing asked of the main PC');
        assert.equal(await display(), undefined, 'the customer display asks nothing');
        if (fault.name === 'full') await shootAtBothSizes(page, 'record-faults-qr-not-kept', upiPanel(page));
      } finally {
        mend(owedFile());
      }
      assert.deepEqual(owedEntriesIn(station.dataDir), []);
    });
  }

  it('a QR shown while the data folder cannot be written, then the program killed and started again: no QR left asking', async (t) => {
    if (station.skip(t)) return;
    const page = await cashierControl();
    await t7Checkout(page);
    const bill = await billOf('ord-7');
    await ownQrTab(page);
    execFileSync('chattr', ['+i', station.dataDir]);
    try {
      await upiPanel(page).getByRole('button', { name: 'Show UPI QR' }).click();
      const said = upiPanel(page).locator('.error-text').filter({ hasText: NOT_KEPT });
      await said.or(shownQr(page)).first().waitFor();
      await said.waitFor();
      assert.deepEqual(await requests(bill.id), [], 'nothing asked of the main PC');
      await station.restart();
      await signIn(page, 'u-cashier');
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
      // Another till takes ₹100: a QR left live would now ask too much.
      const cash = (await other.get('/api/v1/billing')).body.paymentMethods.find((m: { kind: string }) => m.kind === 'cash');
      await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
      await other.ok('POST', `/api/v1/bills/${bill.id}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId: cash.id, amountMinor: 10000 }] });
      await afterPageTimers(page, 3500);
      assert.deepEqual(await openQrs(bill.id), []);
      assert.equal(await display(), undefined, 'the customer display asks nothing');
    } finally {
      execFileSync('chattr', ['-i', station.dataDir]);
    }
    assert.deepEqual(owedEntriesIn(station.dataDir), []);
  });
});
