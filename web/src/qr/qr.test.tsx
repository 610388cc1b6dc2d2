import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeServer } from '../../test/fakeServer';
import { shopOrder, tableQrOrder } from '../../test/onlineFixtures';
import { withSession } from '../../test/orderFixtures';
import { QrOrdersPanel } from './QrOrdersPanel';
import { qrRows, qrToday } from './qrRules';

afterEach(() => vi.unstubAllGlobals());

const local = (h: number, m = 0, day = 14) => new Date(2026, 11, day, h, m).toISOString();

describe('QR rows and today', () => {
  it('waiting first, oldest first; then the rest newest first, by time whatever the offset', () => {
    const rows = qrRows(
      [
        tableQrOrder({ id: 'a', status: 'received', createdAt: '2026-12-14T13:00:00+05:30' }), // 07:30 UTC
        tableQrOrder({ id: 'b', status: 'completed', createdAt: '2026-12-14T08:00:00Z' }),
        tableQrOrder({ id: 'c', status: 'served', createdAt: '2026-12-14T09:00:00+05:30' }), // 03:30 UTC
      ],
      [shopOrder({ id: 'd', channel: 'web', status: 'received', orderType: 'pickup', createdAt: '2026-12-14T07:00:00Z' })],
    );
    expect(rows.map((r) => `${r.key}:${r.kind}`)).toEqual(['w-d:takeaway', 't-a:table', 't-b:table', 't-c:table']);
  });

  it('counts the rows of the local day that went ahead, and what of them is paid', () => {
    const rows = qrRows(
      [
        tableQrOrder({ id: 'a', status: 'completed', createdAt: local(0, 10), paymentStatus: 'paid', totalMinor: 10000 }),
        tableQrOrder({ id: 'b', status: 'rejected', createdAt: local(12) }),
        tableQrOrder({ id: 'c', status: 'served', createdAt: local(23, 50, 13), totalMinor: 99900 }),
      ],
      [
        shopOrder({ id: 'd', channel: 'web', status: 'accepted', orderType: 'delivery', createdAt: local(11), paymentStatus: 'collected', totalMinor: 20000 }),
        shopOrder({ id: 'e', channel: 'web', status: 'received', orderType: 'pickup', createdAt: local(23, 59), totalMinor: 5000 }),
      ],
    );
    expect(qrToday(rows, new Date(2026, 11, 14, 23, 59, 30))).toEqual({
      count: 3,
      total: '₹350.00',
      table: 1,
      delivery: 1,
      takeaway: 1,
      paid: 2,
      paidTotal: '₹300.00',
      open: 2,
    });
    expect(qrToday(rows, new Date(2026, 11, 16, 9))).toBeNull();
  });
});

function panel(table: unknown[], web: unknown[], permissions: string[], extra: Record<string, () => { status?: number; body?: unknown }> = {}) {
  const server = fakeServer({
    'GET /api/v1/qr/status': () => ({ body: { waitingOrders: 1 } }),
    'GET /api/v1/qr/orders?scope=recent': () => ({ body: table }),
    'GET /api/v1/shop/orders?scope=recent': () => ({ body: web }),
    ...extra,
  });
  render(<QrOrdersPanel onOpenOrder={() => undefined} />, { wrapper: withSession(permissions) });
  return server;
}

describe('QrOrdersPanel', () => {
  it('two completed rows and nothing else: the toggle counts them and says there is nothing open', async () => {
    panel([tableQrOrder({ id: 'a', status: 'completed' }), tableQrOrder({ id: 'b', status: 'completed', number: 602 })], [], ['qr_orders.view']);
    expect(await screen.findByRole('button', { name: 'Show completed (2)' })).toBeTruthy();
    expect(screen.getByText('No open QR orders.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show completed (2)' }));
    expect(screen.getAllByRole('button', { name: /^QR order 60\d, table T4: details$/ })).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Hide completed' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('qr_orders.manage alone accepts table orders but only views a waiting web order; a room is named without the word Table', async () => {
    const server = panel(
      [tableQrOrder({ roomService: true, tableName: 'Room 12' }), tableQrOrder({ id: 'qr-2', number: 602, status: 'served', orderId: 'ord-4', bill: { state: 'ready', dueMinor: 12600, note: null } })],
      [
        shopOrder({ id: 'w-1', channel: 'web', orderType: 'pickup', number: 701 }),
        shopOrder({ id: 'w-2', channel: 'web', status: 'accepted', number: 702, paymentStatus: 'paid', orderId: 'ord-9' }),
      ],
      ['qr_orders.manage'],
      { 'POST /api/v1/qr/orders/qr-1/accept': () => ({ status: 409, body: { error: { code: 'QR_ORDER_DECIDED', message: 'Someone else took it.' } } }) },
    );
    fireEvent.click(await screen.findByRole('button', { name: 'QR order 601, room service Room 12: check and accept' }));
    let dialog = screen.getByRole('dialog', { name: 'QR order #601 · Room 12' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Accept and send to kitchen' }));
    expect(await within(dialog).findByText('Someone else took it.')).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Accept and send to kitchen' })).toHaveProperty('disabled', false);
    expect(server.calls.find((c) => c.path.endsWith('/accept'))?.body).toEqual({});
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Close' }).at(-1)!);

    fireEvent.click(screen.getByRole('button', { name: 'QR order 602, table T4: details' }));
    dialog = screen.getByRole('dialog', { name: 'QR order #602 · Table T4' });
    expect(within(dialog).getByText(/made, ₹126.00 due/)).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Open table’s order' })).toBeTruthy();
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Close' }).at(-1)!);

    fireEvent.click(screen.getByRole('button', { name: 'QR order 701: check and accept' }));
    dialog = await screen.findByRole('dialog', { name: 'QR order #701' });
    expect(within(dialog).queryByRole('button', { name: 'Accept and send to kitchen' })).toBeNull();
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Close' }).at(-1)!);
    expect(screen.getByRole('button', { name: 'QR delivery order 702: details' }).textContent).toContain('Paid online');
  });

  it('rejecting sends the reason trimmed and reloads both lists', async () => {
    const server = panel([tableQrOrder()], [], ['qr_orders.manage'], { 'POST /api/v1/qr/orders/qr-1/reject': () => ({ body: {} }) });
    fireEvent.click(await screen.findByRole('button', { name: /QR order 601/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    const reject = screen.getByRole('dialog', { name: 'Reject QR order #601' });
    fireEvent.change(within(reject).getByLabelText(/Reason/), { target: { value: '  out of idli  ' } });
    const before = server.paths().filter((p) => p.startsWith('GET /api/v1/qr/orders')).length;
    fireEvent.click(within(reject).getByRole('button', { name: 'Reject order' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(server.calls.find((c) => c.path.endsWith('/reject'))?.body).toEqual({ reason: 'out of idli' });
    await vi.waitFor(() => expect(server.paths().filter((p) => p.startsWith('GET /api/v1/qr/orders')).length).toBeGreaterThan(before));
    expect(server.paths()).toContain('GET /api/v1/shop/orders?scope=recent');
  });
});
