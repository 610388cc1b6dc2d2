import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import type { BrowserContext, Download, Locator, Page } from 'playwright-core';
import { afterPageTimers, newContext, PAGE_WAIT, screenshot, shootAtBothSizes } from '../lib/browser.ts';
import { desktopBinary, desktopPending, startDesktop, type Desktop } from '../lib/desktop.ts';
import { PAGE_ORIGIN, tempDir, type MainPcProcess } from '../lib/processes.ts';
import { control, RELAY, relayApi, type RelayUnderTest, startPairedRealRelay, tokenOf } from '../lib/relays.ts';
import { openCashierControl, openHarness, pairedStation } from '../lib/station.ts';

// The POS Report and the customer display through the real relay and the
// development main PC, whose demo restaurant has a week of sales before
// "now" (2026-12-14 13:00 in Bengaluru). When the desktop program is built,
// its own relay serves the browser too, and a report is saved from its
// window through the native save dialog.
const NOW = '2026-12-14T07:30:00Z';
const BOM = '\uFEFF';

/** Clicks a button that saves a CSV and reads the file the browser was given. */
async function download(page: Page, button: Locator): Promise<{ name: string; text: string }> {
  const [file]: [Download, void] = await Promise.all([page.waitForEvent('download'), button.click()]);
  return { name: file.suggestedFilename(), text: readFileSync((await file.path())!, 'utf8') };
}

const rupees = (minor: number) => new Intl.NumberFormat('en-IN', { style: 'currency', currency: 'INR' }).format(minor / 100);

describe('POS Report and customer display', () => {
  let desktop: Desktop | null = null;
  /** When the desktop program is built, its own relay serves the browser as well. */
  async function desktopOrTestRelay(mainPc: MainPcProcess): Promise<RelayUnderTest | string> {
    if (desktopPending()) return startPairedRealRelay(mainPc);
    const started = await startDesktop(desktopBinary()!);
    try {
      await started.relayListening();
      const paired = await relayApi('POST', '/kesta/pair', { host: '127.0.0.1', port: mainPc.port, code: mainPc.pairingCode, fingerprint: mainPc.fingerprint });
      assert.equal(paired.status, 200, JSON.stringify(paired.body));
    } catch (error) {
      await started.stop();
      throw error;
    }
    desktop = started;
    return { kind: 'real', stop: async () => desktop?.stop() };
  }
  const station = pairedStation({ relay: desktopOrTestRelay });
  let context: BrowserContext;
  let page: Page;

  before(async () => {
    if (station.pending) return;
    await station.reset({ now: NOW, frozen: true });
    page = await station.newPage({ timezoneId: 'Asia/Kolkata' });
    context = page.context();
    await page.clock.setFixedTime(new Date(NOW));
  });

  it('shows the POS Report of Classic: summary, list reports by waiter, a day and a range, the delivery report, and their CSV files', async (t) => {
    if (station.skip(t)) return;
    await openCashierControl(page, 'u-owner', 'classic');
    await page.getByRole('button', { name: 'POS Report' }).click();
    const dialog = page.getByRole('dialog', { name: 'POS Report' });
    const card = (name: string) => dialog.getByRole('group', { name }).locator('.report-card__value');
    const summary = dialog.getByRole('region', { name: 'Sales summary' });
    const deliveryPart = dialog.getByRole('region', { name: 'Delivery report' });
    await summary.getByText('2026-12-01 to 2026-12-14 · all staff').waitFor({ timeout: 60_000 });
    await card('Delivery orders').waitFor({ timeout: 60_000 });
    assert.equal(await card('Bills').textContent(), '29');
    assert.equal(await dialog.getByRole('tab', { name: 'Daily sales' }).getAttribute('aria-selected'), 'true');
    assert.equal(await summary.getByRole('region', { name: 'Daily sales' }).getByRole('row').count(), 1 + 7 + 1, 'header, seven days, totals');
    await shootAtBothSizes(page, 'reports-summary');

    // The summary's tab as a file: money in rupees, typed text that a spreadsheet would run kept as text.
    await dialog.getByRole('tab', { name: 'Cancellations, discounts & voids' }).click();
    await summary.getByRole('region', { name: 'Voided bills' }).getByText('ST/2026-27/00017').waitFor();
    await shootAtBothSizes(page, 'reports-summary-exceptions', summary.getByRole('tablist'));
    const summaryCsv = await download(page, summary.getByRole('button', { name: 'Export CSV' }));
    assert.equal(summaryCsv.name, 'Tavolen Cancellations-discounts-voids 2026-12-01 to 2026-12-14.csv');
    assert.ok(summaryCsv.text.startsWith(`${BOM}Cancelled items\r\nDate,Order,Item,Qty,Amount,After kitchen,Reason,By,Approved by\r\n`), summaryCsv.text.slice(0, 200));
    assert.ok(summaryCsv.text.includes("2026-12-13,ST/2026-27/00023,100.00,'=FLAT100 voucher,Priya Nair\r\n"), 'the formula guard');
    assert.ok(summaryCsv.text.includes('\r\n\r\nVoided bills\r\nDate,Invoice,Amount,Reason,By\r\n2026-12-12,ST/2026-27/00017,798.00,Billed to the wrong table,Vikram Shah\r\n'));
    assert.ok(summaryCsv.text.includes(',Yes,Customer changed mind,Arjun Das,Vikram Shah\r\n'));
    await dialog.getByText(`Saved ${summaryCsv.name}`).waitFor();

    // One waiter's orders in a list report.
    await dialog.getByRole('combobox', { name: 'Waiter' }).selectOption({ label: 'Arjun Das · Waiter' });
    await dialog.getByText('The reports below show only orders taken by Arjun Das.').waitFor();
    await dialog.getByRole('button', { name: 'View Report Overall', exact: true }).click();
    await dialog.getByRole('heading', { name: 'Overall', exact: true }).waitFor({ timeout: 60_000 });
    await dialog.getByText('2026-12-01 to 2026-12-14 · Arjun Das').waitFor();
    const table = dialog.getByRole('table', { name: 'Overall' });
    const waiters = await table.locator('tbody tr td:nth-child(6)').allTextContents();
    assert.ok(waiters.length >= 10 && waiters.every((name) => name === 'Arjun Das'), waiters.join());
    assert.ok(await dialog.getByText(`${waiters.length} rows`).isVisible());
    assert.ok((await table.locator('tbody').textContent())!.includes('★★★★★'));
    await shootAtBothSizes(page, 'reports-overall-waiter');
    const overallCsv = await download(page, dialog.getByRole('button', { name: 'Export CSV' }));
    assert.equal(overallCsv.name, 'Tavolen Overall 2026-12-01_to_2026-12-14_Arjun_Das.csv');
    const lines = overallCsv.text.split('\r\n').filter(Boolean);
    assert.equal(lines[0], `${BOM}Date,Invoice,Order,Type,Table / customer,Waiter,Cashier,Payment,Amount,Rating`);
    assert.equal(lines.length, 1 + waiters.length + 1);
    assert.ok(lines.slice(1, -1).every((line) => line.split(',')[5] === 'Arjun Das'));
    assert.match(lines.at(-1)!, /^Total,,,,,,,,\d+\.\d\d,$/);
    await dialog.getByRole('button', { name: 'All reports' }).click();

    // A day: yesterday, with the waiter still chosen, then all waiters.
    await dialog.getByRole('button', { name: 'Yesterday' }).click();
    await summary.getByText('2026-12-13 · all staff').waitFor();
    await deliveryPart.locator('.report-section__range').getByText('2026-12-13', { exact: true }).waitFor();
    await page.waitForFunction(() => document.querySelector('[aria-label="Bills"] .report-card__value')?.textContent === '5');
    assert.equal(await card('Delivery orders').textContent(), '2');
    await dialog.getByRole('button', { name: 'View Report Home Delivery Billing' }).click();
    await dialog.getByText('0 rows').waitFor();
    assert.ok(await dialog.getByText('Nothing in this period.').isVisible(), 'Arjun took no delivery');
    await dialog.getByRole('button', { name: 'All reports' }).click();
    await dialog.getByRole('combobox', { name: 'Waiter' }).selectOption('');
    await dialog.getByRole('button', { name: 'View Report Home Delivery Billing' }).click();
    await dialog.getByText('1 row', { exact: true }).waitFor();
    assert.ok(await dialog.getByRole('cell', { name: 'Kiran Bhat' }).isVisible());
    await dialog.getByRole('button', { name: 'All reports' }).click();

    // A range: the delivery report of the week.
    await dialog.getByLabel('From', { exact: true }).fill('2026-12-08');
    await dialog.getByLabel('To', { exact: true }).fill('2026-12-14');
    await deliveryPart.locator('.report-section__range').getByText('2026-12-08 to 2026-12-14').waitFor();
    await page.waitForFunction(() => document.querySelector('[aria-label="Delivery orders"] .report-card__value')?.textContent === '7');
    assert.deepEqual([await card('Average distance').textContent(), await card('Longest distance').textContent(), await card('Charged for delivery').textContent()], ['3.6 km', '7.8 km', rupees(26000)]);
    await deliveryPart.getByText(`hand-set charges made the total ${rupees(1800)} less than the rule.`).waitFor();
    await shootAtBothSizes(page, 'reports-delivery', deliveryPart.getByRole('region', { name: 'By distance' }));
    const deliveryCsv = await download(page, deliveryPart.getByRole('button', { name: 'Export delivery CSV' }));
    assert.equal(deliveryCsv.name, 'Tavolen Delivery 2026-12-08 to 2026-12-14.csv');
    assert.ok(deliveryCsv.text.startsWith(`${BOM}By day\r\nDate,Orders,Charged,Discount given\r\n2026-12-08,1,30.00,0.00\r\n`));
    assert.ok(
      deliveryCsv.text.endsWith(
        'Charges changed by hand\r\nDate,Order,Was,Now,By,Approved by,Where,Reason\r\n2026-12-11,991,78.00,60.00,Priya Nair,Vikram Shah,On the order,Regular customer\r\n2026-12-13,998,0.00,50.00,Priya Nair,,Switch to Delivery,Switched from takeaway\r\n',
      ),
    );

    // The month button: the whole month, day by day.
    await dialog.getByRole('button', { name: 'View Report', exact: true }).click();
    await dialog.getByRole('heading', { name: 'Overall 1' }).waitFor({ timeout: 60_000 });
    await dialog.locator('.report-view__heading').getByText('2026-12-01 to 2026-12-31').waitFor();
    await dialog.getByRole('button', { name: 'All reports' }).click();
    assert.equal(await dialog.getByLabel('To', { exact: true }).inputValue(), '2026-12-31');

    // From after To: the list reports refuse.
    await dialog.getByLabel('To', { exact: true }).fill('2026-12-14');
    await page.waitForFunction(() => document.querySelector('[aria-label="Delivery orders"] .report-card__value')?.textContent === '7');
    await dialog.getByLabel('From', { exact: true }).fill('2026-12-20');
    await dialog.getByRole('button', { name: 'View Report Canceled Items' }).click();
    await dialog.getByRole('alert').getByText('The From date is after the To date.').waitFor();
    assert.equal(await card('Delivery orders').textContent(), '7', 'the delivery report keeps what it showed');
    await dialog.getByRole('button', { name: 'Close' }).click();
  });

  it('shows the customer a UPI payment in a second window: its QR, "I have paid", "Payment received"', async (t) => {
    if (station.skip(t)) return;
    const display = await context.newPage();
    await display.goto(`${PAGE_ORIGIN}/#customer-display`);
    await display.getByRole('heading', { name: 'Welcome' }).waitFor({ timeout: 60_000 });
    await display.getByText('Thank you for dining with us.').waitFor();
    assert.equal(await display.title(), 'Customer display');
    await shootAtBothSizes(display, 'customer-display-idle');

    // The cashier takes T7's payment at the checkout and shows the own UPI QR.
    const till = await context.newPage();
    await till.clock.install({ time: new Date(NOW) });
    await openHarness(till, { screen: 'order', order: 'ord-7', signin: 'priya:priya-pass', look: 'classic' });
    await till.getByRole('button', { name: /^Take payment/ }).click({ timeout: 60_000 });
    const checkout = till.locator('.dialog.checkout');
    await checkout.getByRole('radio', { name: 'UPI', exact: true }).click();
    await checkout.getByRole('radio', { name: 'Own UPI QR' }).click();
    await checkout.getByRole('button', { name: 'Show UPI QR' }).click();
    await checkout.getByRole('region', { name: 'UPI QR' }).getByRole('img', { name: 'UPI QR code' }).waitFor({ timeout: 60_000 });
    const cashier = await tokenOf('priya');
    const bill = (await relayApi('GET', '/api/v1/orders/ord-7', undefined, cashier)).body.bill;
    const qr = (await relayApi('GET', `/api/v1/bills/${bill.id}/upi`, undefined, cashier)).body;
    assert.equal(qr.status, 'waiting');

    const qrImage = display.getByRole('img', { name: 'UPI QR code' });
    await qrImage.waitFor({ timeout: 60_000 });
    assert.match((await qrImage.getAttribute('src'))!, /^data:image\/svg\+xml/);
    assert.ok(await display.getByText(rupees(qr.amountMinor)).isVisible());
    assert.ok(await display.getByText(`Bill ${qr.invoiceNumber} · T7`).isVisible());
    await shootAtBothSizes(display, 'customer-display-qr');

    await display.getByRole('button', { name: 'I have paid' }).click();
    await display.getByText('Thank you — the cashier is checking your payment.').waitFor();
    const claimed = (await relayApi('GET', `/api/v1/bills/${bill.id}/upi`, undefined, cashier)).body;
    assert.deepEqual([claimed.status, claimed.claimedVia], ['claimed', 'customer_display']);
    await screenshot(display, 'customer-display-claimed-1366x768');

    // The checkout hears the claim and the cashier verifies it there.
    await checkout.getByText('Customer says paid — check the bank / UPI app').waitFor({ timeout: 60_000 });
    await checkout.getByRole('button', { name: 'Verify payment' }).click();
    await checkout.getByRole('heading', { name: 'Payment complete' }).waitFor({ timeout: 60_000 });
    await till.close();
    await display.getByRole('heading', { name: 'Payment received' }).waitFor();
    await display.getByText(`Saffron Table · Bill ${qr.invoiceNumber}`).waitFor();
    await shootAtBothSizes(display, 'customer-display-paid');

    // QR markup from outside is an image: its handlers and scripts never run in the page.
    const hostile = await context.newPage();
    const markup = '<svg xmlns="http://www.w3.org/2000/svg" onload="window.__qrRan=1"><script>window.__qrRan=2</script><rect width="9" height="9"/></svg>';
    await hostile.route(`${RELAY}/api/v1/upi/display`, (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': PAGE_ORIGIN }, body: JSON.stringify({ ...qr, status: 'waiting', qrSvg: markup }) }),
    );
    await hostile.goto(`${PAGE_ORIGIN}/#customer-display`);
    const hostileQr = hostile.getByRole('img', { name: 'UPI QR code' });
    await hostileQr.waitFor({ timeout: 60_000 });
    // Were its handlers to run, they would by the time it is decoded and drawn.
    await hostileQr.evaluate((img: HTMLImageElement) => img.decode());
    await afterPageTimers(hostile, 2500);
    assert.deepEqual(await hostile.evaluate(() => [(window as { __qrRan?: number }).__qrRan ?? null, document.querySelectorAll('svg[onload], #root script').length]), [null, 0]);
    await hostile.close();

    // Only the exact fragment shows the display.
    await display.goto('about:blank');
    await display.goto(`${PAGE_ORIGIN}/#customer-display-2`);
    await display.getByRole('dialog', { name: 'Login Form' }).waitFor({ timeout: 60_000 });
    assert.equal(await display.getByRole('heading', { name: 'Welcome' }).count(), 0);
    await display.close();
  });

  it('saves a report from the desktop program through its native save dialog to a chosen file', async (t) => {
    if (station.skip(t)) return;
    if (!desktop) return t.skip(`PENDING: ${desktopPending()}`);
    // The browser's pages are done: what the main PC is asked from here on comes from the window.
    await context.close();
    const { x, until } = desktop;
    const window = await desktop.window();
    const sessions = async () => (await control(station.mainPc, 'GET', '/dev/state')).sessions as number;
    const before = await sessions();
    x('windowfocus', '--sync', window);
    const form = desktop.screen();
    // The owner is preselected and the PIN field has the focus.
    x('type', '--delay', '60', '1234');
    await until('the window signed in', async () => ((await sessions()) > before ? true : null), PAGE_WAIT);
    await desktop.settled('Cashier Control was drawn', form, 2000);

    // Where things sit in a window of this size, measured in the browser on the same page.
    const geometry = Object.fromEntries(
      x('getwindowgeometry', '--shell', window)
        .split('\n')
        .map((line) => line.split('='))
        .map(([k, v]) => [k, Number(v)]),
    ) as Record<string, number>;
    const measure = await newContext(station.browser, { viewport: { width: geometry.WIDTH, height: geometry.HEIGHT }, screen: { width: 1920, height: 1080 } });
    const probe = await measure.newPage();
    await openCashierControl(probe, 'u-owner', 'classic');
    await probe.getByRole('switch', { name: 'Send veg dishes to Veg kitchen' }).waitFor({ timeout: 60_000 });
    const reportButton = (await probe.getByRole('button', { name: 'POS Report' }).boundingBox())!;
    await probe.getByRole('button', { name: 'POS Report' }).click();
    const probeDialog = probe.getByRole('dialog', { name: 'POS Report' });
    const summaryExport = probeDialog.getByRole('region', { name: 'Sales summary' }).getByRole('button', { name: 'Export CSV' });
    await summaryExport.and(probe.locator(':enabled')).waitFor({ timeout: 60_000 });
    const exportButton = (await summaryExport.boundingBox())!;
    await measure.close();
    const click = (box: { x: number; y: number; width: number; height: number }) => {
      x('mousemove', '--sync', String(Math.round(geometry.X + box.x + box.width / 2)), String(Math.round(geometry.Y + box.y + box.height / 2)));
      x('click', '1');
    };

    // The window's page cannot be asked when its reports arrived: a fault that changes nothing
    // says when the main PC was asked for the summary, and the screen when it was drawn.
    await control(station.mainPc, 'POST', '/dev/faults', { method: 'GET', path: '/api/v1/reports/pos', times: 1 });
    const cashierControl = desktop.screen();
    click(reportButton);
    await until('the window asked for the summary', async () => ((await control(station.mainPc, 'GET', '/dev/state')).faults.some((f: { path: string }) => f.path === '/api/v1/reports/pos') ? null : true), PAGE_WAIT);
    await desktop.settled('the POS Report was drawn', cashierControl, 2000);
    console.log(`screenshot: ${desktop.shot('report-dialog')}`);
    click(exportButton);
    const saveDialog = await until('the native save dialog opened', () => {
      try {
        return x('search', '--onlyvisible', '--name', '^Save report$').split('\n')[0] || null;
      } catch {
        return null;
      }
    }, PAGE_WAIT);
    console.log(`screenshot: ${desktop.shot('save-dialog')}`);
    const chosen = join(tempDir('saved-report'), 'daily sales.csv');
    x('windowfocus', '--sync', saveDialog);
    x('key', 'ctrl+a');
    x('type', '--delay', '20', chosen);
    await desktop.settled('the typed path was drawn');
    console.log(`screenshot: ${desktop.shot('save-dialog-typed')}`);
    x('key', 'Return');
    const text = await until('the report was written', () => (existsSync(chosen) && readFileSync(chosen, 'utf8').length > 0 ? readFileSync(chosen, 'utf8') : null), PAGE_WAIT);
    // The window keeps the real clock: its range is this month, whatever day the test runs.
    assert.match(text, new RegExp(`^${BOM}Daily sales\r\nDate,Bills,Guests,Gross,Discount,Taxable,GST,Total,Refunds\r\n(\\d{4}-\\d\\d-\\d\\d,[^\r\n]*\r\n)+$`), text.slice(0, 120));
    await desktop.settled('the window after saving was drawn');
    console.log(`screenshot: ${desktop.shot('report-saved')}`);
  });
});
