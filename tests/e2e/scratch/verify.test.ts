import { describe, it } from 'node:test';
import { openCashierControl, pairedStation } from '../lib/station.ts';
describe('verify', () => {
  const station = pairedStation();
  it('verify part', async () => {
    await station.reset();
    const page = await station.newPage();
    await openCashierControl(page, 'u-cashier', 'classic');
    await page.getByRole('group', { name: /tables$|^Tables$/ }).getByRole('button', { name: /^T7 / }).click();
    await page.getByRole('region', { name: 'Order and KOT' }).getByRole('button', { name: /^(Bill & pay|Take payment)/ }).click();
    const co = page.locator('.dialog.checkout');
    await co.getByRole('button', { name: /^Pay ₹/ }).waitFor();
    await co.getByRole('radio', { name: 'UPI', exact: true }).click();
    await co.getByRole('radiogroup', { name: 'Pay UPI with' }).getByRole('radio', { name: 'Own UPI QR' }).click();
    const qr = co.getByRole('region', { name: 'UPI QR' });
    await qr.getByLabel('UPI amount').fill('1000.00');
    await qr.getByRole('button', { name: 'Show UPI QR' }).click();
    await qr.locator('.qr-panel__ref').waitFor();
    await qr.getByRole('button', { name: 'Verify payment' }).click();
    await page.waitForTimeout(3000);
    console.log((await co.innerHTML()).replace(/<svg.*?<\/svg>/g, '').slice(0, 4000));
    console.log(await qr.getByText(/^Last UPI payment verified/).count(), await qr.getByText(/Last UPI payment verified/).count());
  });
});
