import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeServer } from '../../test/fakeServer';
import type { UpiRequest } from '../api/contract';
import { CustomerDisplay } from './CustomerDisplay';
import { DISPLAY_POLL_MS } from './useDisplayRequest';

const request = (over: Partial<UpiRequest> = {}): UpiRequest =>
  ({
    id: 'upi-1',
    version: 1,
    billId: 'bill-4',
    invoiceNumber: 'ST/2026-27/00029',
    orderNumber: 1007,
    place: 'T7',
    reference: 'ST202627000291',
    amountMinor: 225800,
    vpa: 'saffrontable@okaxis',
    payeeName: 'Saffron Table',
    qrSvg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><rect width="1" height="1"/></svg>',
    status: 'waiting',
    restaurantName: 'Saffron Table',
    provider: '',
    ...over,
  }) as UpiRequest;

type Reply = { status?: number; body?: unknown };

/** Lets answers already given reach the screen (the timers stay fake). */
const settle = () =>
  act(async () => {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  });

/** A display endpoint whose answers the test releases one by one, in any order. */
function displayServer() {
  const pending: ((reply: Reply) => void)[] = [];
  const server = fakeServer({
    'GET /api/v1/branding': () => ({ body: { logoUpdatedAt: null, dashboardUpdatedAt: null } }),
    'GET /api/v1/upi/display': () => new Promise<Reply>((resolve) => pending.push(resolve)),
    'POST /api/v1/upi/display/upi-1/claim': () => ({ body: request({ status: 'claimed', version: 2 }) }),
  });
  const answer = async (index: number, reply: Reply) => {
    await act(async () => pending[index](reply));
  };
  const nextPoll = async () => {
    await act(async () => vi.advanceTimersByTime(DISPLAY_POLL_MS));
  };
  return { server, answer, nextPoll, polls: () => pending.length };
}

describe('CustomerDisplay', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('welcomes, shows the QR to pay, takes "I have paid" without a session, and thanks once verified', async () => {
    const { server, answer, nextPoll } = displayServer();
    render(<CustomerDisplay />);
    expect(document.title).toBe('Customer display');
    expect(screen.getByRole('heading', { name: 'Welcome' })).toBeTruthy();
    expect(screen.getByText('Thank you for dining with us.')).toBeTruthy();

    await answer(0, { status: 0 });
    expect(screen.getByText('Connecting to the restaurant system…')).toBeTruthy();
    await nextPoll();
    await answer(1, { status: 204 });
    expect(screen.getByText('Thank you for dining with us.')).toBeTruthy();

    await nextPoll();
    await answer(2, { body: request() });
    expect(screen.getByRole('img', { name: 'UPI QR code' })).toBeTruthy();
    expect(screen.getByText('Bill ST/2026-27/00029 · T7')).toBeTruthy();
    expect(screen.getByText('₹2,258.00')).toBeTruthy();
    expect(screen.getByText('saffrontable@okaxis')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Waiting for payment…');

    // A failed poll keeps the QR on the screen.
    await nextPoll();
    await answer(3, { status: 0 });
    expect(screen.getByRole('img', { name: 'UPI QR code' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'I have paid' }));
    await settle();
    expect(screen.getByText('Thank you — the cashier is checking your payment.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'I have paid' })).toBeNull();
    const claim = server.calls.find((c) => c.method === 'POST')!;
    expect([claim.path, claim.body, claim.authorization]).toEqual(['/api/v1/upi/display/upi-1/claim', {}, null]);
    expect(server.calls.every((c) => c.authorization === null)).toBe(true);

    await nextPoll();
    await answer(4, { body: request({ status: 'verified', version: 3 }) });
    expect(screen.getByRole('heading', { name: 'Payment received' })).toBeTruthy();
    expect(screen.getByText('Saffron Table · Bill ST/2026-27/00029')).toBeTruthy();
    expect(screen.getByText('Thank you!')).toBeTruthy();
  });

  it('never lets an older answer overwrite a newer one', async () => {
    const { answer, nextPoll } = displayServer();
    render(<CustomerDisplay />);
    await nextPoll();
    // The second poll answers first (the QR is verified); the first poll's slow "waiting" comes after.
    await answer(1, { body: request({ status: 'verified' }) });
    await answer(0, { body: request() });
    expect(screen.getByRole('heading', { name: 'Payment received' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'I have paid' })).toBeNull();
  });

  it('drops polls that started before the claim answered', async () => {
    const { answer, nextPoll } = displayServer();
    render(<CustomerDisplay />);
    await answer(0, { body: request() });
    await nextPoll();
    fireEvent.click(screen.getByRole('button', { name: 'I have paid' }));
    await settle();
    expect(screen.getByText('Thank you — the cashier is checking your payment.')).toBeTruthy();
    await answer(1, { body: request() });
    expect(screen.getByText('Thank you — the cashier is checking your payment.')).toBeTruthy();
  });

  it.each([
    ['a gateway payment', { provider: 'paynest', vpa: 'PayNest' }, false],
    ['the own QR from a main PC that leaves the provider out', { provider: undefined }, true],
  ])('offers "I have paid" only for the own QR: %s', async (_, over, offered) => {
    fakeServer({
      'GET /api/v1/branding': () => ({ body: {} }),
      'GET /api/v1/upi/display': () => ({ body: JSON.parse(JSON.stringify(request(over as Partial<UpiRequest>))) }),
    });
    render(<CustomerDisplay />);
    await settle();
    expect(screen.getByRole('status').textContent).toBe('Waiting for payment…');
    expect(screen.queryByRole('button', { name: 'I have paid' }) !== null).toBe(offered);
  });

  it('draws outside QR markup as an image: its handlers and scripts never run', async () => {
    const hostile = '<svg xmlns="http://www.w3.org/2000/svg" onload="window.__qrRan=1"><script>window.__qrRan=2</script><image href="x" onerror="window.__qrRan=3"/></svg>';
    fakeServer({
      'GET /api/v1/branding': () => ({ body: {} }),
      'GET /api/v1/upi/display': () => ({ body: request({ qrSvg: hostile }) }),
      'POST /api/v1/upi/display/upi-1/claim': () => envelope(409, 'UPI_CHANGED', 'This payment is no longer waiting.'),
    });
    render(<CustomerDisplay />);
    await settle();
    const img = screen.getByRole('img', { name: 'UPI QR code' }) as HTMLImageElement;
    expect(img.tagName).toBe('IMG');
    expect(img.src.startsWith('data:image/svg+xml')).toBe(true);
    expect(document.querySelector('main svg[onload], main script, main image')).toBeNull();
    expect((window as { __qrRan?: number }).__qrRan).toBeUndefined();

    fireEvent.click(screen.getByRole('button', { name: 'I have paid' }));
    await settle();
    expect((screen.getByRole('button', { name: 'I have paid' }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByRole('status').textContent).toBe('Waiting for payment…');
  });
});
