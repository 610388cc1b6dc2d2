import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DeliveryPerson } from '../api/contract/delivery';
import { fakeServer } from '../../test/fakeServer';
import { refund, shopOrder } from '../../test/onlineFixtures';
import { withSession } from '../../test/orderFixtures';
import { useShopOrders } from '../online/useShopOrders';
import { AppOrderDialog } from './AppOrderDialog';
import { AppOrdersSection } from './AppOrdersSection';
import { heldText } from './api';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const MANAGER = withSession(['online_orders.view', 'online_orders.manage']);
const person = (id: string, fields: Partial<DeliveryPerson> = {}): DeliveryPerson => ({ id, name: id, isActive: true, phone: null, openOrders: 0, ...fields });

function openDialog(persons: () => Promise<{ status?: number; body?: unknown }> | { status?: number; body?: unknown }, order = shopOrder()) {
  const server = fakeServer({
    'GET /api/v1/delivery-persons': persons,
    [`POST /api/v1/shop/orders/${order.id}/accept`]: () => ({ body: {} }),
    [`POST /api/v1/shop/orders/${order.id}/reject`]: () => ({ body: {} }),
  });
  const onChanged = vi.fn();
  render(<AppOrderDialog order={order} onClose={() => undefined} onChanged={onChanged} />, { wrapper: MANAGER });
  return { server, onChanged, accept: () => screen.getByRole('button', { name: 'Accept and send to kitchen' }) };
}

describe('AppOrderDialog', () => {
  it('cannot accept a delivery while the persons load; with persons only once one is chosen', async () => {
    let answer: (v: { body: unknown }) => void = () => undefined;
    const { server, onChanged, accept } = openDialog(() => new Promise((resolve) => (answer = resolve)));
    expect(accept()).toHaveProperty('disabled', true);
    expect(screen.getByRole('option', { name: 'Loading…' })).toBeTruthy();
    await act(async () => answer({ body: [person('Ramesh', { openOrders: 2 }), person('Imran', { isActive: false })] }));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Choose the delivery person…', 'Ramesh (2 open)']);
    expect(accept()).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Delivery person'), { target: { value: 'Ramesh' } });
    await act(async () => fireEvent.click(accept()));
    expect(server.calls.at(-1)!.body).toEqual({ deliveryPersonId: 'Ramesh' });
    expect(onChanged).toHaveBeenCalled();
  });

  it('accepts without a person when none is set up', async () => {
    const { server, accept } = openDialog(() => ({ body: [] }));
    await screen.findByRole('option', { name: 'No delivery person set up' });
    await act(async () => fireEvent.click(accept()));
    expect(server.calls.at(-1)!.body).toEqual({});
  });

  it('a failed load of the persons shows the failure and a retry, and never lets the order go without one', async () => {
    let fail = true;
    openDialog(() => (fail ? { status: 503, body: { error: { code: 'DOWN', message: 'The main PC is busy.' } } } : { body: [person('Suresh')] }));
    expect((await screen.findByRole('alert')).textContent).toContain('The delivery persons could not be loaded: The main PC is busy.');
    expect(screen.queryByRole('option', { name: 'No delivery person set up' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Accept and send to kitchen' })).toHaveProperty('disabled', true);
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('option', { name: 'Suresh' })).toBeTruthy();
  });

  it('a paid-online order says so, warns before rejecting, and the reason goes trimmed', async () => {
    const paid = shopOrder({ orderType: 'pickup', advance: { status: 'success', amountMinor: 15600, providerLabel: 'PhonePe' }, address: '' });
    const { server } = openDialog(() => ({ body: [] }), paid);
    expect(screen.getByText(/^Pickup$/)).toBeTruthy();
    expect(screen.getByText('Total (paid online)')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('PAID ONLINE ₹156.00 with PhonePe. Do not collect it again: it goes on the bill when you make it.');
    expect(screen.queryByLabelText('Delivery person')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    const reject = screen.getByRole('dialog', { name: 'Reject order #501' });
    expect(reject.textContent).toContain('The customer already paid ₹156.00 online.');
    fireEvent.change(within(reject).getByLabelText(/Reason/), { target: { value: '  out of batter ' } });
    await act(async () => fireEvent.click(within(reject).getByRole('button', { name: 'Reject order' })));
    expect(server.calls.at(-1)).toMatchObject({ path: '/api/v1/shop/orders/app-1/reject', body: { reason: 'out of batter' } });
  });

  it('renders what the customer typed as text only', () => {
    openDialog(() => ({ body: [] }), shopOrder({ customerName: '<img src=x onerror=alert(1)>', notes: '<b>ring twice</b>', attention: '<script>x</script>' }));
    expect(document.querySelector('img, b.injected, script')).toBeNull();
    expect(screen.getByText(/<b>ring twice<\/b>/)).toBeTruthy();
  });
});

describe('AppOrdersSection and the refunds', () => {
  it('files a pickup under takeaway as a Takeaway card and the refunds first', () => {
    const orders = [shopOrder({ id: 'd', number: 510 }), shopOrder({ id: 'p', number: 511, orderType: 'pickup' })];
    render(<AppOrdersSection section="takeaway" orders={orders} refunds={[refund(), refund({ id: 'r2', number: 503, orderType: 'delivery' })]} onChanged={() => undefined} />, {
      wrapper: MANAGER,
    });
    const cards = screen.getAllByRole('button');
    expect(cards.map((c) => c.getAttribute('aria-label'))).toEqual(['Refund due for order 502: ₹156.00', 'Food Delivery App order 511: check and accept']);
    expect(cards[1].textContent).toContain('Takeaway');
  });

  it('a refund left without a note is sent with an empty note', async () => {
    const server = fakeServer({ 'POST /api/v1/shop/refunds/refund-1/done': () => ({ status: 204 }) });
    const onChanged = vi.fn();
    render(<AppOrdersSection section="takeaway" orders={[]} refunds={[refund()]} onChanged={onChanged} />, { wrapper: MANAGER });
    fireEvent.click(screen.getByRole('button', { name: /Refund due/ }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refunded' })));
    expect(server.calls[0].body).toEqual({ note: '' });
    expect(onChanged).toHaveBeenCalled();
  });

  it('keeps the last refunds with a note when they cannot be loaded again; the waiting orders still show', async () => {
    vi.useFakeTimers();
    let refundsUp = true;
    fakeServer({
      'GET /api/v1/shop/status': () => ({ body: { settings: { enabled: true, profile: { orderTypes: [] } }, waitingOrders: 1 } }),
      'GET /api/v1/shop/orders?scope=active': () => ({ body: [shopOrder(), shopOrder({ id: 'taken', status: 'accepted' })] }),
      'GET /api/v1/shop/refunds': () => (refundsUp ? { body: [refund()] } : { status: 500, body: 'down' }),
    });
    const { result } = renderHook(() => useShopOrders(), { wrapper: MANAGER });
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.orders.map((o) => o.id)).toEqual(['app-1']);
    expect(result.current.refunds).toHaveLength(1);
    refundsUp = false;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(result.current.refunds).toHaveLength(1);
    expect(result.current.refundsStale).toBe(true);
    vi.useRealTimers();

    render(<AppOrdersSection section="takeaway" orders={result.current.orders} refunds={result.current.refunds} refundsStale onChanged={() => undefined} />, { wrapper: MANAGER });
    expect(screen.getByRole('status').textContent).toBe('The refunds owed could not be loaded just now; these are the last known.');
    expect(screen.getByRole('button', { name: /Refund due/ })).toBeTruthy();
  });
});

describe('what an app order holds, said when it is not what the press asked', () => {
  const ramesh = { id: 'rider-1', name: 'Ramesh' };
  it.each([
    ['lost, another person', ramesh, { name: 'Suresh' }, null, 'Order #503 is accepted with Suresh as its delivery person, not Ramesh. Change the delivery person on the order if Ramesh takes it.'],
    ['lost, no person', ramesh, { name: null }, null, 'Order #503 is accepted with no delivery person, not Ramesh. Change the delivery person on the order if Ramesh takes it.'],
    ['refused, the person chosen', ramesh, { name: 'Ramesh' }, 'Order #503 was already accepted.', 'Order #503 was already accepted. It is accepted with Ramesh as its delivery person.'],
    ['refused, a pickup', null, { name: null }, 'Order #503 was already accepted.', 'Order #503 was already accepted. It is accepted with no delivery person.'],
    ['rejected meanwhile', ramesh, 'rejected', null, 'Order #503 is rejected now: it was not accepted.'],
  ] as const)('%s', (_name, chosen, holds, refused, said) => {
    expect(heldText(503, chosen, holds, refused)).toBe(said);
  });
});
