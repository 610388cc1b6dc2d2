import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, afterEach, beforeEach, describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { staffApi, type StaffApi } from '../lib/api.ts';
import { afterPageTimers, eventually, resizeTo, screenshot } from '../lib/browser.ts';
import { artifactsDir, relayHostBinary } from '../lib/paths.ts';
import { newestCupsPdf, PrivateCups } from '../lib/privateCups.ts';
import { PAGE_ORIGIN, type MainPcProcess } from '../lib/processes.ts';
import { control, RELAY, startPairedRealRelay, type RelayUnderTest } from '../lib/relays.ts';
import { openHarness, pairedStation } from '../lib/station.ts';

// Bills and kitchen tickets printed from the page through the real relay,
// its print helper and a private CUPS server whose raw queues keep every
// job's bytes; the settings dialog; the bills list and the bill view (the
// harness's ?screen=bills) with the development main PC's demo restaurant.

declare global {
  interface Window {
    __prints: number;
    __printed: string[];
  }
}

const SIZES = [
  [1366, 768],
  [1920, 1080],
] as const;
const START = '2026-12-14T07:30:00.000Z';
const GS_QR = Buffer.from([0x1d, 0x28, 0x6b]);
const money = (minor: number) => new Intl.NumberFormat('en-IN', { style: 'currency', currency: 'INR', minimumFractionDigits: 2 }).format(minor / 100);

describe('printing', () => {
  let cups: PrivateCups | null = null;
  /** A private CUPS server for the relay (started next) and its helper to print into. */
  async function startCupsThenRelay(mainPc: MainPcProcess): Promise<RelayUnderTest | string> {
    const host = relayHostBinary();
    const helper = host ? resolve(dirname(host), '../../bin/ovo-print') : '';
    if (!host || !existsSync(helper)) return 'the relay host or ovo-print is not built';
    if (!PrivateCups.installed()) return 'cupsd or cups-pdf is not installed';
    cups = new PrivateCups();
    await cups.start();
    cups.addCaptureQueue('Counter');
    cups.addPdfQueue('PDF');
    // The relay and its helper inherit these.
    cups.use();
    process.env.OVO_PRINT_HELPER = helper;
    return startPairedRealRelay(mainPc);
  }
  const station = pairedStation({ relay: startCupsThenRelay });
  let cashier: StaffApi;
  /** Jobs of the capture queue before the current test. */
  let earlierJobs = 0;

  after(async () => {
    await cups?.stop();
  });
  beforeEach(async () => {
    if (station.pending) return;
    await station.reset({ now: START, frozen: true });
    cashier = await staffApi('priya');
    await choose('main');
    earlierJobs = cups!.jobs('Counter').length;
  });

  let pages: Page[] = [];
  afterEach(async (t) => {
    for (const page of pages) {
      if (!page.isClosed()) {
        await screenshot(page, `printing-end-${t.name.slice(0, 40).replace(/\W+/g, '-')}`).catch(() => undefined);
        await page.close();
      }
    }
    pages = [];
  });

  /** This PC's bill printer, set on the relay as the settings dialog does. */
  async function choose(mode: 'main' | 'local', printerName = '', printerKind = 'thermal') {
    const answer = await fetch(`${RELAY}/kesta/settings`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', Origin: PAGE_ORIGIN },
      body: JSON.stringify({ billPrinter: { mode, printerName, printerKind } }),
    });
    assert.equal(answer.status, 200, await answer.text());
  }

  async function open(query: Record<string, string>, size: readonly [number, number] = SIZES[0]): Promise<Page> {
    const page = await station.newPage({ viewport: { width: size[0], height: size[1] } });
    pages.push(page);
    // The webview's print dialog is not part of the test: keep what each call would print and end it at once.
    await page.addInitScript(() => {
      window.__prints = 0;
      window.__printed = [];
      window.print = () => {
        window.__prints += 1;
        window.__printed.push(document.querySelector('.print-area')?.textContent ?? '');
        setTimeout(() => window.dispatchEvent(new Event('afterprint')), 0);
      };
    });
    // The page's day is the main PC's.
    await page.clock.install({ time: new Date(START) });
    await openHarness(page, { signin: 'priya:priya-pass', ...query });
    return page;
  }
  const billsScreen = async (look = 'classic') => {
    const page = await open({ screen: 'bills', look });
    await page.locator(look === 'classic' ? '.bills-panel__count' : '.bills-page__count').filter({ hasText: /\d+ bills?/ }).waitFor({ timeout: 60_000 });
    await page.locator('.bills-table__row').first().waitFor();
    return page;
  };
  const billView = (page: Page) => page.locator('.dialog.bill-view');
  const checkout = (page: Page) => page.locator('.dialog.checkout');
  const billOf = async (orderId: string) => {
    const order = (await cashier.get(`/api/v1/orders/${orderId}`)).body;
    return (await cashier.get(`/api/v1/bills/${order.bill.id}`)).body;
  };
  const printJobs = async () => (await control(station.mainPc, 'GET', '/dev/print-jobs')) as { kind: string; place: string; billId: string; reprint: boolean; upiRequestId: string | null; columns: number | null; printer: string | null }[];
  /** The bytes of this test's `count`th job on the capture queue. */
  const captured = async (count: number) => {
    const files = await eventually(() => cups!.jobs('Counter').slice(earlierJobs), (f) => f.length >= count).catch((e) => {
      throw new Error(`${e.message}\n${cups!.errorLog()}`);
    });
    assert.equal(files.length, count, 'one job per print');
    return readFileSync(files[count - 1]);
  };
  /** Opens the bill of an order from the Classic list. */
  async function openBill(page: Page, orderNumber: number) {
    await page.locator('.bills-table__row', { hasText: `#${orderNumber} ` }).click();
    await billView(page).getByText('TAX INVOICE', { exact: false }).first().waitFor();
  }
  const pressAgain = async (page: Page) => page.waitForTimeout(750);

  async function shoot(page: Page, name: string, target?: string) {
    for (const [width, height] of SIZES) {
      await resizeTo(page, width, height);
      await screenshot(page, `printing-${name}-${width}x${height}`, target);
    }
    await resizeTo(page, SIZES[0][0], SIZES[0][1]);
  }

  it('the settings dialog lists the CUPS queues, test-prints after saving, saves, and switches the theme', async (t) => {
    if (station.skip(t)) return;
    const page = await billsScreen();
    await page.getByRole('button', { name: 'Settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await dialog.getByText("Main PC's printer (default)").waitFor();
    await dialog.getByText('A printer on this PC').click();
    const printer = dialog.locator('.kesta-local__field').filter({ hasText: /^Printer on this PC/ }).locator('select');
    await printer.waitFor();
    const names = await printer.locator('option').allTextContents();
    assert.ok(names.some((n) => n.startsWith('Counter')) && names.some((n) => n.startsWith('PDF')), names.join(', '));
    await printer.selectOption({ label: names.find((n) => n.startsWith('Counter'))! });
    await dialog.getByLabel('Printer type').selectOption('escpos');
    await shoot(page, 'settings', '.dialog-backdrop');

    await dialog.getByRole('button', { name: 'Test print' }).click();
    await dialog.getByText('A test page was sent to "Counter".').waitFor();
    const test = await captured(1);
    assert.ok(test.subarray(0, 2).equals(Buffer.from([0x1b, 0x40])), 'an ESC/POS job starts by resetting the printer');
    const saved = await (await fetch(`${RELAY}/kesta/settings`, { headers: { Origin: PAGE_ORIGIN } })).json();
    assert.deepEqual(saved.billPrinter, { mode: 'local', printerName: 'Counter', printerKind: 'escpos' }, 'the test print saved the choice first');
    const relayChoice = async () => (await (await fetch(`${RELAY}/kesta/settings`, { headers: { Origin: PAGE_ORIGIN } })).json()).billPrinter;
    await dialog.getByText("Main PC's printer (default)").click();
    await dialog.getByRole('button', { name: 'Save bill printer' }).click();
    await dialog.getByText("Saved. Bills from this PC print on the main PC's printer.").waitFor();
    assert.equal((await relayChoice()).mode, 'main');
    await dialog.getByText('A printer on this PC').click();
    await printer.selectOption({ label: names.find((n) => n.startsWith('Counter'))! });
    await dialog.getByLabel('Printer type').selectOption('escpos');
    await page.waitForTimeout(750); // the page drops a second press of one button within 700 ms
    await dialog.getByRole('button', { name: 'Save bill printer' }).click();
    await dialog.getByText('Saved. Bills from this PC print on "Counter".').waitFor();
    assert.deepEqual(await relayChoice(), { mode: 'local', printerName: 'Counter', printerKind: 'escpos' });

    await dialog.getByRole('radio', { name: 'Tavolen Modern' }).check();
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-cashier-theme')), 'blue');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await page.locator('.bills-page').waitFor();
    await page.getByRole('button', { name: "Today's Bills" }).waitFor();
    const bill = await billOf('ord-2');
    await page.locator('.bills-table__row', { hasText: bill.invoiceNumber }).click();
    await page.getByRole('region', { name: 'Items of the bill' }).getByText(bill.lines[0].itemName).waitFor();
    await page.getByRole('button', { name: 'Print the bill again' }).click();
    await page.getByText(`Bill ${bill.invoiceNumber} sent to the printer.`).waitFor();
    assert.ok((await captured(2)).toString('latin1').includes(bill.invoiceNumber));
    // Every bill of the day selected: the unpaid one counts in the grand total.
    await page.getByLabel('Select All').check();
    const day = (await cashier.get('/api/v1/bills?date=2026-12-14')).body as { totalMinor: number; refundedMinor: number; status: string }[];
    assert.ok(day.some((b) => b.status === 'unpaid'));
    const sum = day.filter((b) => b.status !== 'void').reduce((n, b) => n + b.totalMinor - b.refundedMinor, 0);
    assert.equal(await page.locator('.bills-page__total strong').textContent(), money(sum));
    await shoot(page, 'bills-page-modern');
  });

  it("the day's bills: a bill opened, its print on this PC's ESC/POS printer with the UPI QR, its KOT, paid with Pay now, reprinted without a QR, refunded, tipped", async (t) => {
    if (station.skip(t)) return;
    await choose('local', 'Counter', 'escpos');
    const unpaid = await billOf('ord-7');
    const page = await billsScreen();
    await shoot(page, 'bills-panel');
    await openBill(page, 1007);
    await billView(page).getByRole('button', { name: 'Pay now' }).waitFor();
    await shoot(page, 'bill-view', '.dialog-backdrop');

    await billView(page).getByRole('button', { name: 'Pay now' }).click();
    await checkout(page).getByRole('button', { name: 'Print bill' }).click();
    await checkout(page).getByText('Bill sent to the printer.').waitFor();
    const first = await captured(1);
    const upi = (await cashier.get(`/api/v1/bills/${unpaid.id}/upi`)).body;
    const text = first.toString('latin1');
    for (const line of unpaid.lines) assert.ok(text.includes(line.itemName), `the bill's line ${line.itemName}`);
    const qr = first.indexOf(GS_QR);
    assert.ok(qr >= 0, 'a QR block');
    assert.ok(first.indexOf(Buffer.from(upi.uri, 'latin1')) > qr, 'the QR holds the UPI request the print made');
    assert.equal((await printJobs()).at(-1)?.upiRequestId, upi.id);

    await pressAgain(page);
    await checkout(page).getByRole('button', { name: 'Print KOT' }).click();
    await checkout(page).getByText('KOT sent to the printer.').waitFor();
    const kot = (await captured(2)).toString('latin1');
    assert.ok(kot.includes('KOT'), 'a kitchen ticket');
    assert.ok(unpaid.lines.every((l: { itemName: string }) => kot.includes(l.itemName)));

    await checkout(page).getByRole('radio', { name: 'Cash', exact: true }).click();
    await checkout(page).getByRole('button', { name: /^Pay ₹/ }).click();
    await checkout(page).getByRole('heading', { name: 'Payment complete' }).waitFor();
    await checkout(page).getByRole('button', { name: 'Done' }).click();
    await billView(page).waitFor({ state: 'detached' });
    const row = page.locator('.bills-table__row', { hasText: '#1007 ' });
    await row.getByText('Paid').waitFor();

    await openBill(page, 1007);
    await billView(page).getByRole('button', { name: 'Reprint' }).click();
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    const reprint = await captured(3);
    assert.ok(reprint.indexOf(GS_QR) < 0, 'a paid bill has no QR');
    assert.ok(reprint.toString('latin1').includes('DUPLICATE'));
    await billView(page).getByText('Reprinted 1×').waitFor();

    await billView(page).getByRole('button', { name: 'Refund' }).click();
    const refund = page.getByRole('dialog', { name: /^Refund / });
    await refund.getByLabel(/^Amount/).fill('100');
    await refund.getByLabel(/^Reason/).fill('Cold soup');
    await refund.getByLabel(/Manager username/).fill('vikram');
    await refund.getByLabel(/Manager PIN/).fill('24680');
    await refund.getByRole('button', { name: 'Refund' }).click();
    await billView(page).locator('.bill-pill', { hasText: 'Part refunded' }).waitFor();
    await row.getByText('Part refunded').waitFor();

    await billView(page).getByRole('button', { name: 'Tip' }).click();
    const tip = page.getByRole('dialog', { name: /Tip/ });
    await tip.getByLabel(/^Tip/).fill('50');
    await tip.getByRole('button', { name: 'Save tip' }).click();
    await billView(page).getByText('Tip saved.').waitFor();
    const done = await billOf('ord-7');
    assert.equal(done.status, 'partially_refunded');
    assert.equal(done.refundedMinor, 10000);
    assert.equal(done.tipsMinor, 5000);
    await shoot(page, 'bill-view-refunded', '.dialog-backdrop');
  });

  it("a thermal-driver printer has its paper probed for the columns; the PDF queue's page shows the bill", async (t) => {
    if (station.skip(t)) return;
    await choose('local', 'PDF', 'thermal');
    const since = Date.now() - 1000;
    const page = await billsScreen();
    await openBill(page, 1001);
    await billView(page).getByRole('button', { name: 'Reprint' }).click();
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    const job = (await printJobs()).at(-1)!;
    assert.deepEqual([job.place, job.columns, job.reprint], ['station', 42, true], 'A4 paper gives 42 columns');

    const pdf = await eventually(() => newestCupsPdf(since, 'Tavolen bill'), (p) => p !== null && cups!.idle('PDF'), 60_000);
    const image = join(artifactsDir, 'printing-pdf-bill');
    const rendered = spawnSync('/usr/bin/pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', pdf!, image]);
    assert.equal(rendered.status, 0, String(rendered.stderr));
    rmSync(pdf!, { force: true });
    assert.ok(existsSync(`${image}.png`));
  });

  it("the main PC's printer, and the receipt printed in the page when no printer is chosen anywhere", async (t) => {
    if (station.skip(t)) return;
    const page = await billsScreen();
    await openBill(page, 1002);
    const reprint = billView(page).getByRole('button', { name: 'Reprint' });
    await reprint.click();
    const printed = await eventually(() => page.evaluate(() => window.__printed), (p) => p.length === 1);
    assert.match(printed[0], /TAX INVOICE \(DUPLICATE\)/);
    await billView(page).getByText('Reprinted 1×').waitFor();
    assert.deepEqual(
      (await printJobs()).map((j) => [j.kind, j.place, j.reprint]),
      [['bill', 'page', true]],
    );
    // What the webview's print shows: the receipt alone.
    await page.locator('.print-area').waitFor({ state: 'detached' });
    await page.evaluate(() => {
      const copy = document.querySelector('.bill-view__receipt')!.cloneNode(true) as HTMLElement;
      copy.className = 'print-area';
      document.body.append(copy);
    });
    await page.emulateMedia({ media: 'print' });
    await shoot(page, 'receipt-in-page');
    await page.emulateMedia({ media: 'screen' });
    await page.evaluate(() => document.querySelector('body > .print-area')?.remove());

    await control(station.mainPc, 'POST', '/dev/bill-printer', { printerName: 'Counter Laser' });
    await pressAgain(page);
    await reprint.click();
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    const last = (await printJobs()).at(-1)!;
    assert.deepEqual([last.kind, last.place, last.printer, last.reprint], ['bill', 'main', 'Counter Laser', true]);
    assert.equal(await page.evaluate(() => window.__prints), 1, 'nothing printed in the page');
  });

  it("this PC's printer: the ticket text's answer lost prints nothing and says its failure, pressed again prints once; the print's own answer lost may have printed, and after a reload it asks first", async (t) => {
    if (station.skip(t)) return;
    await choose('local', 'Counter', 'escpos');
    const questions: string[] = [];
    const answers: boolean[] = [];
    const page = await billsScreen();
    page.on('dialog', (d) => {
      questions.push(d.message());
      void (answers.shift() ? d.accept() : d.dismiss());
    });
    await openBill(page, 1001);
    const reprint = billView(page).getByRole('button', { name: 'Reprint' });
    const queued = () => cups!.jobs('Counter').length - earlierJobs;

    // The main PC made the text and its answer was cut on the way back: nothing went to the printer.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'POST', path: '/api/v1/bills/:id/print-text', loseAnswer: true });
    await reprint.click();
    await billView(page).getByText('Cannot reach the main PC (the connection closed before the main PC answered). Check that it is on and on the same network.').waitFor();
    await shoot(page, 'own-printer-text-lost', '.dialog-backdrop');
    await afterPageTimers(page, 500);
    assert.equal(queued(), 0, 'nothing reached the queue');
    await pressAgain(page);
    await reprint.click();
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    await captured(1);
    assert.deepEqual(questions, [], 'a text that printed nothing leaves nothing to ask');

    // The relay printed it, but its answer never reached the page.
    await page.route('**/kesta/print', async (route) => {
      await route.fetch();
      await route.abort('connectionreset');
    });
    await pressAgain(page);
    await reprint.click();
    await billView(page).getByText("No answer came back: the bill may have printed on this PC's printer. Look at the printer before you print it again.").waitFor();
    await shoot(page, 'own-printer-may-have-printed', '.dialog-backdrop');
    await captured(2);
    await page.unroute('**/kesta/print');

    // The doubt outlives the page: after a reload the next press asks first, and prints only on yes.
    await page.reload();
    await page.locator('.bills-table__row').first().waitFor({ timeout: 60_000 });
    await openBill(page, 1001);
    for (const yes of [false, true]) {
      answers.push(yes);
      await pressAgain(page);
      await reprint.click();
      await eventually(() => questions.length, (n) => n === (yes ? 2 : 1));
      assert.equal(questions.at(-1), 'The bill may already have printed: no answer came back to the last print. Look at the printer. Print it again, marked as a duplicate?');
      if (!yes) {
        await afterPageTimers(page, 500);
        assert.equal(queued(), 2, 'no: nothing printed');
      }
    }
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    assert.ok((await captured(3)).toString('latin1').includes('DUPLICATE'));
  });

  it('a failed read of the settings says where the bill went, or stops when this PC was known to print its own', async (t) => {
    if (station.skip(t)) return;
    await control(station.mainPc, 'POST', '/dev/bill-printer', { printerName: 'Counter Laser' });
    const page = await billsScreen();
    await openBill(page, 1001);
    await page.route('**/kesta/settings', (route) => route.abort('connectionrefused'));
    const reprint = billView(page).getByRole('button', { name: 'Reprint' });
    await reprint.click();
    await billView(page).getByText("Bill sent to the main PC's printer because this PC's printer setting could not be read.").waitFor();
    await shoot(page, 'settings-unread', '.dialog-backdrop');
    assert.equal((await printJobs()).at(-1)?.place, 'main');

    // Once this page has seen a choice of this PC's own printer, nothing goes elsewhere behind the cashier's back.
    await page.unroute('**/kesta/settings');
    await choose('local', 'Counter', 'escpos');
    await pressAgain(page);
    await reprint.click();
    await billView(page).getByText('Bill sent to the printer.').waitFor();
    const before = (await printJobs()).length;
    await page.route('**/kesta/settings', (route) => route.abort('connectionrefused'));
    await pressAgain(page);
    await reprint.click();
    await billView(page).getByText(/^The bill was not printed: this PC's printer setting could not be read/).waitFor();
    assert.equal((await printJobs()).length, before, 'not sent to the main PC');
  });
});
