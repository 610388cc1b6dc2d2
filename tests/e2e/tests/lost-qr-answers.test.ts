import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, counts, method, money, moneyToCheck, OPEN, upiPanel } from '../lib/checkout.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation, signIn } from '../lib/station.ts';

// A new UPI QR whose answer is lost, and whose read-back is lost too, while a
// second station (another PC) pays or makes its own QR on the same bill; the
// page is reloaded and the program killed and started again while it is not
// known. Through the real relay and the development main PC (faults on this
// station's requests alone); counted from the main PC's UPI requests, the
// bill's payments, the customer display and each station's owed.json.

const ASKED = 50000;
const MAY_HAVE = `No answer came back when Priya Nair asked for a UPI QR of ${money(ASKED)}: it may have been made. This station is checking with the main PC; until it knows, it takes no other payment on this bill and makes no other QR for it.`;

interface Kept {
  id: string;
  kind: string;
  state?: string;
  made?: boolean;
  amountMinor: number;
}

/** A station's record, one line an entry: "newQr unknown 50000", "qr:upi-2 live made 50000". */
const keptIn = (dataDir: string) =>
  (owedEntriesIn(dataDir) as unknown as Kept[]).map((e) =>
    e.kind === 'newQr' ? `newQr ${e.state} ${e.amountMinor}` : `${e.id} ${e.state}${e.made ? ' made' : ''} ${e.amountMinor}`,
  );

describe('a new UPI QR whose answer is lost', () => {
  const station = pairedStation({ otherStation: true });
  const pages = pagesClosedAfterEach('lost-qr-answers');
  let anita: StaffApi;

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    for (const dir of [station.dataDir, station.other.dataDir]) rmSync(join(dir, 'owed.json'), { force: true });
    anita = await staffApi('anita');
  });

  const { billOf, paymentsOf, requests, display, paidElsewhere } = counts(
    () => anita,
    () => station.mainPc,
  );
  /** A fault on this station's requests alone: the other station is not touched by it. */
  const fault = (body: Record<string, unknown>) => {
    const { deviceId } = JSON.parse(readFileSync(join(station.dataDir, 'pairing.json'), 'utf8')) as { deviceId: string };
    return control(station.mainPc, 'POST', '/dev/faults', { ...body, deviceId });
  };
  const pay = (page: Page) => checkout(page).getByRole('button', { name: /^Pay ₹/ });
  const show = (page: Page) => upiPanel(page).getByRole('button', { name: 'Show UPI QR' });
  const held = (page: Page) => checkout(page).locator('.pay-form__held').filter({ hasText: MAY_HAVE });

  async function t7Checkout(page: Page) {
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await pay(page).waitFor();
  }
  async function ownQrTab(page: Page) {
    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
  }
  /** ord-7's checkout at the other station, Anita's shift opened there. */
  async function otherCheckout() {
    const there = await station.other.newPage();
    pages.push(there);
    await openHarness(there, { screen: 'order', order: 'ord-7', signin: 'anita:anita-pass', look: 'classic', theme: 'classic' });
    await there.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    const openShift = checkout(there).getByRole('button', { name: 'Open shift' });
    await pay(there).or(openShift).waitFor();
    if (await openShift.isVisible()) {
      await checkout(there).getByLabel('Opening cash').fill('0');
      await openShift.click();
    }
    await pay(there).waitFor();
    return there;
  }
  async function closeCheckout(page: Page) {
    await checkout(page).locator('.dialog__header').getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
  }

  const CASES = [
    {
      cut: 'loseAnswer',
      other: 'the other station takes ₹1,000 cash',
      end: 'it is kept as made here and watched, and cancelled once it asks more than is due',
    },
    {
      cut: 'drop',
      other: 'the other station makes its own QR of ₹500',
      end: 'it was never made: the ask ends, and the QR of the other station stays its own',
    },
  ] as const;

  for (const { cut, other, end } of CASES) {
    it(`${cut}, its read-back cut too; ${other}; a reload and a kill -9 meanwhile: ${end}`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage();
      pages.push(page);
      await openCashierControl(page, 'u-cashier', 'classic');
      await t7Checkout(page);
      const bill = await billOf('ord-7');
      const there = await otherCheckout();
      await ownQrTab(page);
      await upiPanel(page).getByLabel('UPI amount').fill('500');

      // The ask is held at the main PC, then cut; once it is on its way, this station's reads of the bill's QR are cut too.
      await fault({ method: 'POST', path: '/api/v1/bills/:id/upi', delayMs: 2000, [cut]: true });
      const asked = page.waitForRequest((r) => r.method() === 'POST' && /\/api\/v1\/bills\/[^/]+\/upi$/.test(r.url()));
      await show(page).click();
      await asked;
      await fault({ method: 'GET', path: '/api/v1/bills/:id/upi', drop: true, times: 0 });

      await held(page).waitFor();
      assert.equal(await show(page).isDisabled(), true, 'no second QR while the first is not known');
      await shootAtBothSizes(page, `lost-qr-answers-${cut}-checkout`, upiPanel(page));
      await method(page, 'Cash').click();
      await held(page).waitFor();
      assert.equal(await pay(page).isDisabled(), true, 'no other payment on the bill meanwhile');
      const ours = (await requests(bill.id)).filter((q) => q.amountMinor === ASKED);
      assert.equal(ours.length, cut === 'loseAnswer' ? 1 : 0);
      assert.deepEqual(keptIn(station.dataDir), [`newQr unknown ${ASKED}`]);

      // Meanwhile the other station takes money or makes a QR on the same bill, and leaves it.
      await method(there, cut === 'loseAnswer' ? 'Cash' : 'UPI').click();
      let theirs: string | null = null;
      if (cut === 'loseAnswer') {
        await checkout(there).getByLabel('Amount').fill('1000');
        await pay(there).click();
        await eventually(() => paymentsOf('ord-7'), (p) => p.length === 1);
      } else {
        await checkout(there).getByRole('radio', { name: 'Own UPI QR' }).click();
        await upiPanel(there).getByLabel('UPI amount').fill('500');
        await show(there).click();
        await upiPanel(there).getByRole('img', { name: 'UPI QR code' }).waitFor();
        theirs = (await requests(bill.id)).find((q) => OPEN.includes(q.status))!.id;
        await eventually(() => keptIn(station.other.dataDir), (kept) => kept.join() === `qr:${theirs} live made ${ASKED}`);
      }
      await closeCheckout(there);

      // A reload: the checkout still holds the bill, by the record.
      await page.reload();
      await signIn(page, 'u-cashier');
      await t7Checkout(page);
      await held(page).waitFor();
      assert.equal(await pay(page).isDisabled(), true);
      await ownQrTab(page);
      await held(page).waitFor();
      await show(page).click({ force: true });
      assert.equal(await show(page).isDisabled(), true);
      await closeCheckout(page);

      // The program killed and started again: the sign-in page, then the dock, say it.
      await station.restart({ kill: true });
      const signInNote = page.getByRole('list', { name: 'UPI QRs not known yet' });
      await signInNote.waitFor();
      assert.equal(
        await signInNote.innerText(),
        `Priya Nair: a UPI QR of ${money(ASKED)} for bill ${bill.invoiceNumber} (T7) may have been made; no answer came back. It is checked with the main PC when someone signs in here.`,
      );
      await shootAtBothSizes(page, `lost-qr-answers-${cut}-signin`, signInNote);
      await signIn(page, 'u-cashier');
      await page.getByRole('heading', { name: 'Cashier Control' }).waitFor();
      const notice = moneyToCheck(page).filter({ hasText: `Bill ${bill.invoiceNumber} (T7): ${MAY_HAVE}` });
      await notice.waitFor();
      if (cut === 'loseAnswer') await shootAtBothSizes(page, 'lost-qr-answers-dock', notice);
      assert.deepEqual(keptIn(station.dataDir), [`newQr unknown ${ASKED}`]);
      assert.equal((await requests(bill.id)).length, 1, 'one QR at the main PC: ours or the other station’s');

      // The main PC can be read again: the watch settles the ask.
      await control(station.mainPc, 'DELETE', '/dev/faults');
      await notice.waitFor({ state: 'detached' });
      if (cut === 'loseAnswer') {
        const [made] = ours;
        await eventually(() => keptIn(station.dataDir), (kept) => kept.join() === `qr:${made.id} live made ${ASKED}`);
        assert.equal((await requests(bill.id)).find((q) => q.id === made.id)?.status, 'waiting');
        // Another ₹1,000 elsewhere: the QR now asks more than is due, and this station cancels it.
        await paidElsewhere(bill.id, 'pm-card', 100000);
        const cancelled = await eventually(
          async () => (await requests(bill.id)).find((q) => q.id === made.id),
          (q) => !OPEN.includes(q?.status ?? ''),
        );
        assert.deepEqual([cancelled?.status, cancelled?.closeReason], ['cancelled', 'The amount due changed']);
        assert.equal(await display(), undefined, 'the customer display asks nothing');
        await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
        assert.deepEqual(keptIn(station.other.dataDir), [], 'the other station kept nothing of it');
        assert.deepEqual(await paymentsOf('ord-7'), [
          ['Cash', 100000],
          ['Card', 100000],
        ]);
      } else {
        await eventually(() => keptIn(station.dataDir), (kept) => kept.length === 0);
        const all = await requests(bill.id);
        assert.deepEqual(
          all.map((q) => [q.id, q.status, q.amountMinor]),
          [[theirs, 'waiting', ASKED]],
          "only the other station's QR",
        );
        assert.deepEqual(keptIn(station.other.dataDir), [`qr:${theirs} live made ${ASKED}`]);
        assert.equal((await display())?.id, theirs);
        assert.deepEqual(await paymentsOf('ord-7'), []);
      }
      // The bill takes money here again.
      await t7Checkout(page);
      await checkout(page).locator('.pay-form__held').waitFor({ state: 'detached' });
      assert.equal(await pay(page).isDisabled(), false);
    });
  }
});
