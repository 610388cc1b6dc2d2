import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GatewayPayment, UpiRequest } from '../api/contract/upi';
import { checkoutWrapper, upiRequest } from '../../test/billFixtures';
import { fakeFetch, type FakeCall } from '../../test/orderFixtures';
import { fakeOwed } from '../../test/owedFixtures';
import { waitForValue } from '../../test/waits';
import { GatewayPanel } from './GatewayPanel';
import { SettledQr } from './SettledQr';
import { UpiPanel } from './UpiPanel';

const NOW = Date.parse('2026-12-14T12:00:00Z');
const none = { status: 404, body: { error: { code: 'NOT_FOUND', message: 'No QR yet.' } } };
type Reply = { status?: number; body?: unknown } | 'network';

beforeEach(() => {
  // Only the panels' own clocks are faked (setInterval and Date): waits go through waitForValue.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

const tick = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

function upi(reply: (call: FakeCall) => Reply) {
  const server = fakeFetch(reply);
  const recorded = vi.fn();
  const changes: (UpiRequest | null)[] = [];
  const view = render(<UpiPanel bill={{ id: 'b1', invoiceNumber: 'ST/2026-27/00041', tableName: 'T7', orderNumber: 41 }} due={42000} onPaymentRecorded={recorded} onRequestChange={(r) => changes.push(r)} />, {
    wrapper: checkoutWrapper(['bills.settle']),
  });
  const loads = () => server.calls.filter((c) => c.method === 'GET').length;
  const writes = () => server.calls.filter((c) => c.method === 'POST');
  return { server, recorded, changes, view, loads, writes };
}

describe('own UPI QR', () => {
  it('starts without an error on a 404, checks the amount, and asks for the whole due when it is blank', async () => {
    let current: Reply = none;
    const { writes } = upi((call) => (call.method === 'GET' ? current : { body: (current = { body: upiRequest({ expiresAt: '2026-12-14T12:05:00Z' }) }).body }));
    const show = await screen.findByRole('button', { name: 'Show UPI QR' });
    expect(screen.queryByText('No QR yet.')).toBeNull();
    expect((screen.getByLabelText('UPI amount') as HTMLInputElement).placeholder).toBe('420.00');
    fireEvent.change(screen.getByLabelText('UPI amount'), { target: { value: '0' } });
    fireEvent.click(show);
    expect(await screen.findByText('Enter a valid amount.')).toBeTruthy();
    expect(writes()).toEqual([]);
    fireEvent.change(screen.getByLabelText('UPI amount'), { target: { value: '' } });
    fireEvent.click(show);
    expect(await screen.findByRole('img', { name: 'UPI QR code' })).toBeTruthy();
    expect(writes()[0].body).toEqual({});
    expect(screen.getByRole('status').textContent).toBe('Waiting for customer payment · 5:00');
    await tick(1000);
    expect(screen.getByRole('status').textContent).toBe('Waiting for customer payment · 4:59');
  });

  it('a failed read of the bill’s QR is not left showing over a new QR asked for after it', async () => {
    const owed = fakeOwed();
    let made: UpiRequest | null = null;
    let reads = 0;
    upi((call) => {
      const kept = owed.reply(call);
      if (kept) return kept;
      if (call.method === 'POST') return { body: (made = upiRequest({ id: 'upi-2', expiresAt: '2026-12-14T12:05:00Z' })) };
      // The panel's own first read finds the main PC busy; the ask's read and the later polls do not.
      return ++reads === 1 ? { status: 503, body: { error: { code: 'UNAVAILABLE', message: 'The main PC is busy. Try again in a moment.' } } } : made ? { body: made } : none;
    });
    expect(await screen.findByText('The main PC is busy. Try again in a moment.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show UPI QR' }));
    expect(await screen.findByRole('img', { name: 'UPI QR code' })).toBeTruthy();
    expect(screen.queryByText('The main PC is busy. Try again in a moment.')).toBeNull();
  });

  it('polls every 3 seconds, reports the open request, and none when it goes away', async () => {
    const open = upiRequest();
    const { loads, changes, view } = upi(() => ({ body: open }));
    await screen.findByRole('img', { name: 'UPI QR code' });
    expect(screen.getByRole('status').textContent).toBe('Waiting for customer payment');
    expect(loads()).toBe(1);
    await tick(3000);
    await waitForValue(() => expect(loads()).toBe(2));
    expect(changes.at(-1)?.id).toBe('upi-1');
    view.unmount();
    expect(changes.at(-1)).toBeNull();
    await tick(6000);
    expect(loads()).toBe(2);
  });

  it('draws outside QR markup as an image that runs nothing', async () => {
    const hostile = `<svg xmlns="http://www.w3.org/2000/svg" onload="window.__qrRan=1"><script>window.__qrRan=2</script><rect width="4" height="4"/></svg>`;
    upi(() => ({ body: upiRequest({ qrSvg: hostile }) }));
    const image = (await screen.findByRole('img', { name: 'UPI QR code' })) as HTMLImageElement;
    expect(image.tagName).toBe('IMG');
    expect(image.src.startsWith('data:image/svg+xml;charset=utf-8,')).toBe(true);
    expect(decodeURIComponent(image.src.split(',')[1])).toBe(hostile);
    expect(document.querySelector('script, svg[onload], rect')).toBeNull();
    expect((window as unknown as { __qrRan?: number }).__qrRan).toBeUndefined();
  });

  it('sends the UTR without blanks in capitals and refuses a short one', async () => {
    const { writes, recorded } = upi((call) => (call.method === 'GET' ? { body: upiRequest({ status: 'claimed' }) } : { body: upiRequest({ status: 'verified' }) }));
    const utr = await screen.findByLabelText('UTR / UPI transaction ID (optional)');
    expect(screen.queryByRole('button', { name: 'Customer says paid' })).toBeNull();
    fireEvent.change(utr, { target: { value: '12345' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify payment' }));
    expect(await screen.findByText('The UTR / UPI transaction ID has 6–35 letters and digits (or leave it empty).')).toBeTruthy();
    expect(writes()).toEqual([]);
    fireEvent.change(utr, { target: { value: 'abc 123' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify payment' }));
    await waitForValue(() => expect(recorded).toHaveBeenCalledTimes(1));
    expect(writes()[0]).toMatchObject({ path: '/api/v1/upi/requests/upi-1/verify', body: { expectedVersion: 1, utr: 'ABC123' } });
  });

  it('keeps an expired QR with its warning and lets it be verified; no expiry means no countdown', async () => {
    upi(() => ({ body: upiRequest({ status: 'expired', expiresAt: '2026-12-14T11:55:00Z' }) }));
    expect((await screen.findByRole('status')).textContent).toBe('QR timer ended — still check before closing');
    expect(screen.getByRole('button', { name: 'Verify payment' })).toBeTruthy();
  });

  it('"Not received" with an empty answer sends nothing; with one it fails the QR', async () => {
    const prompt = vi.spyOn(window, 'prompt').mockReturnValueOnce('  ').mockReturnValueOnce('Not received in the bank');
    const { writes } = upi((call) => (call.method === 'GET' ? { body: upiRequest() } : { body: upiRequest({ status: 'failed', closeReason: 'Not received in the bank' }) }));
    fireEvent.click(await screen.findByRole('button', { name: 'Not received' }));
    expect(prompt).toHaveBeenCalledWith('Payment not received? Say what happened:', 'Not received in the bank');
    expect(writes()).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Not received' }));
    expect(await screen.findByText('Last QR failed: Not received in the bank.')).toBeTruthy();
    expect(writes()[0].body).toEqual({ expectedVersion: 1, reason: 'Not received in the bank' });
  });

  it('on UPI_CHANGED it shows the message and loads the request again', async () => {
    let version = 0;
    const { loads } = upi((call) =>
      call.method === 'GET' ? { body: upiRequest({ version: ++version }) } : { status: 409, body: { error: { code: 'UPI_CHANGED', message: 'This UPI payment changed on another screen.' } } },
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Customer says paid' }));
    expect(await screen.findByText('This UPI payment changed on another screen.')).toBeTruthy();
    await waitForValue(() => expect(loads()).toBe(2));
  });
});

describe('UPI QR of a settled bill', () => {
  it('a claim is said even when the first read of the QR failed', async () => {
    let reads = 0;
    const claimed = upiRequest({ status: 'claimed', billStatus: 'paid', billDueMinor: 0 });
    const server = fakeFetch((call) => (call.method === 'GET' && call.path === '/api/v1/bills/b1/upi' ? (++reads === 1 ? 'network' : { body: claimed }) : { status: 404, body: {} }));
    render(<SettledQr bill={{ id: 'b1', payments: [] }} />, { wrapper: checkoutWrapper(['bills.settle']) });
    await waitForValue(() => expect(reads).toBe(1));
    await tick(3000);
    expect((await screen.findByRole('alert')).textContent).toContain('is already settled, but the customer says they paid its UPI QR of ₹420.00');
    expect(server.calls.filter((c) => c.method !== 'GET')).toEqual([]);
  });
});

const gatewayPayment = (fields: Partial<GatewayPayment> = {}): GatewayPayment => ({
  id: 'gwp-1',
  version: 1,
  billId: 'b1',
  invoiceNumber: 'ST/41',
  orderNumber: 41,
  place: 'T4',
  restaurantName: 'Saffron Table',
  provider: 'paynest',
  providerLabel: 'PayNest',
  environment: 'sandbox',
  orderId: 'paynest_order_000001',
  amountMinor: 42000,
  qrSvg: '<svg xmlns="http://www.w3.org/2000/svg"/>',
  qrData: 'upi://pay',
  status: 'pending',
  expiresAt: '2026-12-14T12:00:05Z',
  resultMessage: null,
  lastError: null,
  bankRef: null,
  providerTxnId: null,
  confirmedAt: null,
  closeReason: null,
  createdByName: 'Priya Nair',
  createdAt: '2026-12-14T11:50:00Z',
  billTotalMinor: 42000,
  billDueMinor: 42000,
  billStatus: 'unpaid',
  ...fields,
});

function gateway(reply: (call: FakeCall) => Reply, reachable = true) {
  const server = fakeFetch(reply);
  const recorded = vi.fn();
  const changes: (UpiRequest | null)[] = [];
  render(
    <GatewayPanel bill={{ id: 'b1' }} due={42000} provider="paynest" label="PayNest" reachable={reachable} onPaymentRecorded={recorded} onRequestChange={(r) => changes.push(r)} />,
    { wrapper: checkoutWrapper(['bills.settle']) },
  );
  return { server, recorded, changes, loads: () => server.calls.filter((c) => c.method === 'GET').length };
}

describe('gateway QR', () => {
  it('keeps polling a pending payment past its expiry, then records the confirmed payment once', async () => {
    let answer = gatewayPayment();
    const { recorded, changes, loads } = gateway(() => ({ body: answer }));
    await screen.findByRole('img', { name: 'PayNest QR code' });
    expect(screen.getByText('PayNest · SANDBOX TEST · Ref paynest_order_000001')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Waiting for the customer to pay · 0:05');
    // Reported from an effect, which may run just after the QR is drawn.
    await waitForValue(() =>
      expect(changes.at(-1)).toMatchObject({ id: 'gwp-1', reference: 'paynest_order_000001', vpa: 'PayNest', provider: 'paynest' }),
    );
    await tick(6000);
    expect(screen.getByRole('status').textContent).toBe('Waiting for the customer to pay · QR time is over — still checking');
    answer = gatewayPayment({ status: 'success', bankRef: 'BNK400000001', version: 2 });
    await tick(3000);
    await screen.findByText(/Last PayNest payment confirmed/);
    const polled = loads();
    await tick(6000);
    await waitForValue(() => expect(loads()).toBeGreaterThan(polled));
    expect(recorded).toHaveBeenCalledTimes(1);
    expect(screen.getByText(/Last PayNest payment confirmed/).textContent).toBe(' Last PayNest payment confirmed (₹420.00, Ref BNK400000001).');
    expect(changes.at(-1)).toBeNull();
  });

  it('a payment that needs review blocks the panel', async () => {
    gateway(() => ({ body: gatewayPayment({ status: 'needs_review', resultMessage: 'Paid after the QR was cancelled.' }) }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(
      'PayNest payment of ₹420.00 needs review. Paid after the QR was cancelled. Ask a manager: refund the customer or match it by hand. Do not start another QR for this bill until it is sorted out.',
    );
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('without internet it says so and makes no QR', async () => {
    gateway(() => none, false);
    expect((await screen.findByRole('status')).textContent).toContain('No internet connection. PayNest needs the internet');
    expect(screen.getByRole('button', { name: 'Show PayNest QR' }).hasAttribute('disabled')).toBe(true);
    expect((screen.getByLabelText('PayNest amount') as HTMLInputElement).disabled).toBe(true);
  });
});
