import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { eventually, pagesClosedAfterEach, resizeTo, SCREEN_SIZES, shootAtBothSizes } from '../lib/browser.ts';
import { checkout, counts, method, money, moneyToCheck, OPEN, upiPanel } from '../lib/checkout.ts';
import { boxOf, cutTexts, overlaps, reachable } from '../lib/measure.ts';
import { control } from '../lib/relays.ts';
import { openCashierControl, openHarness, owedEntriesIn, pairedStation } from '../lib/station.ts';

// A UPI QR this station showed never asks, or keeps, money nobody records:
// watched after its checkout closes, a claim that asks more than is due says
// what to give back, and a claim of a bill settled at another till is said
// until the cashier closes it. Through the real relay and the development
// main PC, with another station paying at the same time.

describe('a UPI QR shown at this station', () => {
  const station = pairedStation();
  let other: StaffApi;
  const pages = pagesClosedAfterEach('upi-watch');

  beforeEach(async () => {
    if (station.pending) return;
    await station.reset();
    other = await staffApi('anita');
    await other.ok('POST', '/api/v1/shifts', { openingCashMinor: 0 });
  });

  const stillDue = (page: Page, minor: number) => checkout(page).locator('.pay-form__due').filter({ hasText: `Still due ${money(minor)}` }).waitFor();
  const { billOf, paymentsOf, requests, display, paidElsewhere, customerClaims, showOwnQr } = counts(
    () => other,
    () => station.mainPc,
  );
  /** What this station's record on its disk holds. */
  const owedOnDisk = () => owedEntriesIn(station.dataDir) as { kind: string; amountMinor: number }[];

  /** T7's checkout at this station (priya), showing its own UPI QR for the whole bill. */
  async function qrShown(amount = '') {
    const page = await station.newPage();
    pages.push(page);
    await openHarness(page, { screen: 'order', order: 'ord-7', signin: 'priya:priya-pass', look: 'classic', theme: 'classic' });
    await page.locator('.order-card__number').waitFor();
    await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
    const bill = await billOf('ord-7');
    await method(page, 'UPI').click();
    await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
    if (amount) await checkout(page).getByLabel('UPI amount').fill(amount);
    await checkout(page).getByRole('button', { name: 'Show UPI QR' }).click();
    await upiPanel(page).locator('.qr-panel__amount').waitFor();
    const [qr] = (await requests(bill.id)).filter((q) => OPEN.includes(q.status));
    return { page, bill, qr };
  }

  it('a stale QR is cancelled after its checkout closed: the customer display stops asking the old amount', async (t) => {
    if (station.skip(t)) return;
    const { page, bill, qr } = await qrShown();
    assert.equal(qr.amountMinor, bill.dueMinor);
    const rest = bill.dueMinor - 10000;

    // Every cancel is cut on its way; another till takes ₹100 by card.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 0 });
    await paidElsewhere(bill.id, 'pm-card', 10000);
    await checkout(page).getByRole('alert').filter({ hasText: 'The customer display still asks' }).waitFor();

    // The cashier closes the checkout while the QR is still live.
    await checkout(page).getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    const notice = moneyToCheck(page).filter({ hasText: 'The customer display still asks' });
    await notice.waitFor();
    const said = await notice.innerText();
    assert.ok(said.includes(`still asks ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7). It must not be paid: only ${money(rest)} is due now.`), said);
    await notice.getByRole('button', { name: 'Cancel that QR now' }).waitFor();
    await shootAtBothSizes(page, 'upi-watch-stale-after-close');
    // Still tried after the close: more cancels reach the main PC.
    const hits = async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults as { hits: number }[])[0].hits;
    const atClose = await hits();
    await eventually(hits, (n) => n >= atClose + 2);
    assert.equal((await requests(bill.id)).find((q) => q.id === qr.id)?.status, 'waiting', 'live at the main PC while cancels are cut');

    await control(station.mainPc, 'DELETE', '/dev/faults');
    await notice.waitFor({ state: 'detached' });
    const after = await requests(bill.id);
    assert.equal(after.find((q) => q.id === qr.id)?.status, 'cancelled', 'the old QR is cancelled at the main PC');
    assert.deepEqual(after.filter((q) => OPEN.includes(q.status)), [], 'nothing open asks the customer');
    const shown = await display();
    assert.ok(!shown || shown.amountMinor <= rest, `the customer display asks ${shown?.amountMinor}`);
    assert.deepEqual(await paymentsOf('ord-7'), [['Card', 10000]]);
  });

  /** Cashier Control's looks: the way back to the floor, and the parts of the screen the station's notice must leave clear. */
  const LOOKS = {
    classic: {
      toFloor: (page: Page) => page.getByRole('button', { name: 'Tables' }).click(),
      parts: (page: Page): [string, Locator][] => [
        ['the order panel', page.getByRole('region', { name: 'Order and KOT' })],
        ['the status bar', page.locator('.status-bar')],
        ['the keyboard launcher', page.locator('.vkb-launcher')],
        ['the Tables tab', page.getByRole('button', { name: 'Tables' })],
        ['the header', page.locator('.cashier .office__bar')],
      ],
    },
    modern: {
      toFloor: (page: Page) => page.getByRole('navigation', { name: 'Cashier navigation' }).getByRole('button', { name: 'Home', exact: true }).click(),
      parts: (page: Page): [string, Locator][] => [
        ['the order panel', page.getByRole('region', { name: 'Order and KOT' })],
        ['the navigation bar', page.getByRole('navigation', { name: 'Cashier navigation' })],
        ['the keyboard launcher', page.locator('.vkb-launcher')],
        ['the table actions', page.getByRole('toolbar', { name: 'Table actions' })],
        ['the menu search and rates', page.locator('.menu-browser__top')],
        ['the menu categories', page.getByRole('navigation', { name: 'Categories' })],
      ],
    },
  };
  const SCREENS = (['classic', 'modern'] as const).flatMap((look) => (['mouse', 'touch'] as const).map((pointer) => ({ look, pointer, ...LOOKS[look] })));

  for (const { look, pointer, toFloor, parts } of SCREENS) {
    it(`in Cashier Control (${look}, ${pointer}) the watch outlives the checkout and the order: the stale QR is cancelled while another table is open`, async (t) => {
      if (station.skip(t)) return;
      const page = await station.newPage({ hasTouch: pointer === 'touch' });
      pages.push(page);
      await openCashierControl(page, 'u-cashier', look);
      const tableCard = (name: string) => page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: new RegExp(`^${name} `) });
      await tableCard('T7').click();
      await page.getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
      await checkout(page).getByRole('button', { name: /^Pay ₹/ }).waitFor();
      const { bill, qr } = await showOwnQr(page);

      await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 0 });
      await paidElsewhere(bill.id, 'pm-card', 10000);
      await checkout(page).getByRole('alert').filter({ hasText: 'The customer display still asks' }).waitFor();
      await checkout(page).getByRole('button', { name: 'Close' }).click();
      await checkout(page).waitFor({ state: 'detached' });
      // Back to the floor, then another order: the notice stays over both.
      await toFloor(page);
      await moneyToCheck(page).filter({ hasText: 'The customer display still asks' }).waitFor();
      await tableCard('T2').click();
      await page.getByRole('region', { name: 'Order and KOT' }).getByText('Paneer Tikka').first().waitFor();
      const notice = moneyToCheck(page).filter({ hasText: `still asks ${money(bill.dueMinor)} for bill ${bill.invoiceNumber} (T7)` });
      await notice.waitFor();
      // The screen is laid out for the pointer this case is about.
      assert.equal(await page.locator('html').getAttribute('data-touch'), pointer === 'touch' ? 'primary' : 'none');
      await shootAtBothSizes(page, `upi-watch-stale-cashier-control-${look}-${pointer}`);
      // The notice covers nothing the cashier needs for the open order, and reads whole, at the till's sizes.
      for (const [width, height] of SCREEN_SIZES) {
        await resizeTo(page, width, height);
        // What the dock draws: its notices and its button (its band makes way around the launcher).
        for (const drawn of await page.locator('.notice-dock :is(.notice-dock__notice, .notice-dock__fold, .notice-dock__bar)').all()) {
          const box = await boxOf(drawn);
          for (const [name, part] of parts(page)) {
            const other = await boxOf(part);
            assert.ok(!overlaps(box, other), `at ${width}×${height} the notice ${JSON.stringify(box)} covers ${name} ${JSON.stringify(other)}`);
          }
        }
        assert.deepEqual(await cutTexts(page, '.notice-dock p, .notice-dock button'), [], `at ${width}×${height}`);
        assert.ok(await reachable(notice.getByRole('button', { name: 'Cancel that QR now' })), `at ${width}×${height}`);
      }
      await resizeTo(page, 1366, 768);

      await control(station.mainPc, 'DELETE', '/dev/faults');
      await notice.waitFor({ state: 'detached' });
      assert.equal((await requests(bill.id)).find((q) => q.id === qr.id)?.status, 'cancelled');
      const shown = await display();
      assert.ok(!shown || shown.amountMinor <= bill.dueMinor - 10000, `the customer display asks ${shown?.amountMinor}`);
    });
  }

  it('a claimed QR that asks more than is due says what to return, before and after Verify', async (t) => {
    if (station.skip(t)) return;
    const { page, bill, qr } = await qrShown();
    await customerClaims(qr);
    await paidElsewhere(bill.id, 'pm-card', 10000);
    const rest = bill.dueMinor - 10000;
    const text = `This QR asked ${money(bill.dueMinor)}; only ${money(rest)} was due: return ₹100.00 once the bank shows it.`;

    await upiPanel(page).getByRole('alert').filter({ hasText: text }).waitFor();
    await stillDue(page, rest);
    await shootAtBothSizes(page, 'upi-watch-claimed-over-ask');

    await upiPanel(page).getByRole('button', { name: 'Verify payment' }).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    // Verified: the bank showed it, so the difference is the station's to give back until the cashier says it went.
    const giveBack = checkout(page)
      .getByRole('region', { name: 'Settled' })
      .getByRole('alert')
      .filter({ hasText: `Bill ${bill.invoiceNumber}: its UPI QR asked ${money(bill.dueMinor)}; only ${money(rest)} was due. Return ₹100.00 to the customer.` });
    await giveBack.waitFor();
    await shootAtBothSizes(page, 'upi-watch-verified-over-ask');
    assert.deepEqual(await paymentsOf('ord-7'), [
      ['Card', 10000],
      ['UPI', rest],
    ]);
    // The verified QR leaves the record once the station's watch reads it closed.
    await eventually(
      async () => owedOnDisk().map((e) => [e.kind, e.amountMinor]),
      (kept) => JSON.stringify(kept) === JSON.stringify([['return', 10000]]),
    );
    await giveBack.getByRole('button', { name: 'Returned' }).click();
    await giveBack.waitFor({ state: 'detached' });
    await eventually(async () => owedOnDisk().length, (n) => n === 0);
  });

  it('a claimed QR that asks more than is due leaves the receipt; Print bill prints the bill without it and leaves the claim open', async (t) => {
    if (station.skip(t)) return;
    await control(station.mainPc, 'POST', '/dev/bill-printer', { printerName: 'Counter Laser' });
    const { page, bill, qr } = await qrShown();
    const receiptQr = checkout(page).locator('.receipt__upi');
    await receiptQr.filter({ hasText: money(bill.dueMinor) }).waitFor();
    await customerClaims(qr);
    await paidElsewhere(bill.id, 'pm-card', 10000);
    await upiPanel(page).getByRole('alert').filter({ hasText: `only ${money(bill.dueMinor - 10000)} was due` }).waitFor();
    await receiptQr.waitFor({ state: 'detached' });

    await checkout(page).getByRole('button', { name: 'Print bill' }).click();
    await checkout(page).getByRole('status').filter({ hasText: 'Bill sent to the printer.' }).waitFor();
    const jobs = (await control(station.mainPc, 'GET', '/dev/print-jobs')) as { kind: string; billId: string; upiRequestId: string | null }[];
    assert.deepEqual(
      jobs.map((j) => [j.kind, j.billId, j.upiRequestId]),
      [['bill', bill.id, null]],
      'printed without a QR',
    );
    // Nothing made in its place: a new QR would have cancelled the claim.
    assert.deepEqual(
      (await requests(bill.id)).map((q) => [q.id, q.status]),
      [[qr.id, 'claimed']],
    );
    assert.equal(await receiptQr.count(), 0);
  });

  it('a claimed QR of a bill paid at another till is said on the settled side until the cashier closes it', async (t) => {
    if (station.skip(t)) return;
    const { page, bill, qr } = await qrShown();
    await customerClaims(qr);
    await paidElsewhere(bill.id, 'pm-cash', bill.dueMinor);

    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    const claim = checkout(page).getByRole('region', { name: 'Settled' }).getByRole('alert');
    await claim
      .filter({ hasText: `Bill ${bill.invoiceNumber} is already settled, but the customer says they paid its UPI QR of ${money(bill.dueMinor)}: check the bank; if it came in, refund it.` })
      .waitFor();
    await shootAtBothSizes(page, 'upi-watch-settled-claim');
    assert.equal((await requests(bill.id))[0].status, 'claimed', 'nothing is closed by itself');

    // Recorded at the main PC with its answer lost: read back as done.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/fail', loseAnswer: true, times: 1 });
    await claim.getByRole('button', { name: 'Not received' }).click();
    await claim.waitFor({ state: 'detached' });
    assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'the fault fired');
    assert.equal(await checkout(page).locator('.error-text').count(), 0, 'no failure once read back');
    const [closed] = await requests(bill.id);
    assert.deepEqual([closed.status, closed.closeReason], ['failed', 'Not received in the bank']);
    assert.equal((await display())?.id === qr.id, false, 'the customer display no longer shows it');
    assert.deepEqual(await paymentsOf('ord-7'), [['Cash', bill.dueMinor]]);
  });

  it('a claimed QR of a bill paid at another till after its checkout closed is said station-wide; closed as received it says what to return', async (t) => {
    if (station.skip(t)) return;
    const { page, bill, qr } = await qrShown();
    await customerClaims(qr);
    await upiPanel(page).getByText('Customer says paid — check the bank / UPI app').waitFor();
    await checkout(page).getByRole('button', { name: 'Close' }).click();
    await checkout(page).waitFor({ state: 'detached' });
    await paidElsewhere(bill.id, 'pm-cash', bill.dueMinor);

    const notice = moneyToCheck(page);
    await notice.filter({ hasText: `Bill ${bill.invoiceNumber} is already settled, but the customer says they paid its UPI QR of ${money(bill.dueMinor)}` }).waitFor();
    await shootAtBothSizes(page, 'upi-watch-settled-claim-station');
    // Cut on its way: said, nothing closed; the next press closes it once.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/cancel', drop: true, times: 1 });
    await notice.getByRole('button', { name: 'It came in' }).click();
    await notice.locator('.error-text').filter({ hasText: 'Cannot reach the main PC' }).waitFor();
    assert.equal((await requests(bill.id))[0].status, 'claimed', 'nothing closed by the dropped press');
    await page.waitForTimeout(750);
    await notice.getByRole('button', { name: 'It came in' }).click();
    await notice.filter({ hasText: `QR closed as received. Return ${money(bill.dueMinor)} to the customer: that payment is not on the bill.` }).waitFor();
    const [closed] = await requests(bill.id);
    assert.deepEqual([closed.status, closed.closeReason], ['cancelled', 'Received after the bill was settled: refund it']);
    assert.equal((await display())?.id === qr.id, false, 'the customer display no longer shows it');
    await notice.getByRole('button', { name: 'Returned' }).click();
    await notice.waitFor({ state: 'detached' });
  });

  it('a part QR verified with its answer lost shows the payment verified, with no failure', async (t) => {
    if (station.skip(t)) return;
    const { page, bill } = await qrShown('1000');
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/upi/requests/:id/verify', loseAnswer: true, times: 1 });
    await upiPanel(page).getByRole('button', { name: 'Verify payment' }).click();
    await upiPanel(page).getByText('Last UPI payment verified (₹1,000.00').waitFor();
    await stillDue(page, bill.dueMinor - 100000);
    assert.deepEqual((await control(station.mainPc, 'GET', '/dev/state')).faults, [], 'the fault fired');
    assert.equal(await upiPanel(page).locator('.error-text').count(), 0, 'no failure beside the verified payment');
    assert.equal(await checkout(page).getByText('Cannot reach the main PC').count(), 0);
    assert.deepEqual(await paymentsOf('ord-7'), [['UPI', 100000]]);
  });
});
