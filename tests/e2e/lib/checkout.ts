import type { Page } from 'playwright-core';
import type { StaffApi } from './api.ts';
import type { MainPcProcess } from './processes.ts';
import { control } from './relays.ts';

// The checkout and its UPI QRs as the browser tests drive and count them.

/** ₹2,258.00 */
export const money = (minor: number) => `₹${(minor / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

/** A QR in one of these may still be paid. */
export const OPEN = ['generated', 'waiting', 'claimed', 'expired'];

/** What the tests read of a UPI request at the main PC. */
export interface Request {
  id: string;
  status: string;
  amountMinor: number;
  closeReason: string | null;
}

export const checkout = (page: Page) => page.locator('.dialog.checkout');
export const method = (page: Page, name: string) => checkout(page).getByRole('radio', { name, exact: true });
export const upiPanel = (page: Page) => checkout(page).getByRole('region', { name: 'UPI QR' });
/** The notices the station shows over any screen. */
export const moneyToCheck = (page: Page) => page.getByRole('complementary', { name: 'Money to check' }).getByRole('alert');

/** The counts of the main PC, read as another station (`api`) would; both are asked for when used. */
export function counts(api: () => StaffApi, mainPc: () => MainPcProcess) {
  const billOf = async (orderId: string) => {
    const order = (await api().get(`/api/v1/orders/${orderId}`)).body;
    return (await api().get(`/api/v1/bills/${order.bill.id}`)).body;
  };
  /** The bill's QRs at the main PC, without their pictures (a failed wait prints them). */
  const requests = async (billId: string) =>
    ((await control(mainPc(), 'GET', `/dev/upi-requests?billId=${encodeURIComponent(billId)}`)) as Request[]).map(({ id, status, amountMinor, closeReason }) => ({
      id,
      status,
      amountMinor,
      closeReason,
    }));
  return {
    billOf,
    /** The bill's payments as [method, amount]. */
    paymentsOf: async (orderId: string) =>
      ((await billOf(orderId)).payments as { kind: string; methodName: string; amountMinor: number }[]).filter((p) => p.kind === 'payment').map((p) => [p.methodName, p.amountMinor]),
    requests,
    /** What the customer display asks now. */
    display: async () => (await api().get('/api/v1/upi/display')).body as Request | undefined,
    /** Another till records a payment on the bill. */
    paidElsewhere: async (billId: string, methodId: string, amountMinor: number) =>
      api().ok('POST', `/api/v1/bills/${billId}/payments`, { requestId: crypto.randomUUID(), payments: [{ methodId, amountMinor }] }),
    /** The open checkout of the order shows its own UPI QR for the whole due: the bill and that QR at the main PC. */
    async showOwnQr(page: Page, orderId = 'ord-7') {
      const bill = await billOf(orderId);
      await method(page, 'UPI').click();
      await checkout(page).getByRole('radio', { name: 'Own UPI QR' }).click();
      await checkout(page).getByRole('button', { name: 'Show UPI QR' }).click();
      await upiPanel(page).locator('.qr-panel__amount').filter({ hasText: money(bill.dueMinor) }).waitFor();
      const [qr] = (await requests(bill.id)).filter((q) => OPEN.includes(q.status));
      return { bill, qr };
    },
    /** The customer taps "I have paid" on the customer display. */
    customerClaims: async (qr: Request) => api().ok('POST', `/api/v1/upi/display/${qr.id}/claim`, {}),
  };
}
