import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, item, line, menu, order, type FakeCall } from '../../../test/orderFixtures';
import { floor, openOrder, table } from '../../../test/tableFixtures';
import type { HealthState } from '../../api/health';
import { makeSession, SessionContext } from '../../api/session';
import { CashierStoreContext, newCashierStore, type CashierStore } from '../CashierStore';
import { ModernLayout } from './ModernLayout';
import { LEFT_OPEN_PREFIX } from './quickBills';
import { CATEGORY_VIEW_PREFIX } from './useCategoryView';

const CASHIER = ['orders.create', 'orders.modify', 'bills.settle'];
const FLOORS = [
  floor('hall', [table('t1', { name: 'T1' }), table('t2', { name: 'T2', openOrder: openOrder({ id: 'o2', orderNumber: 12 }) })]),
];
const ORDERS = [
  order({ id: 'o2', orderNumber: 12, tableId: 't2', tableName: 'T2' }),
  order({ id: 'o3', orderNumber: 13, orderType: 'takeaway', tableId: null }),
  order({ id: 'o4', orderNumber: 14, orderType: 'delivery', tableId: null }),
];
const MENU = menu({ items: [item({ id: 'naan', name: 'Butter Naan' })] });
const CONNECTED: HealthState = { state: 'connected', serverVersion: '4.2.0' };

type Reply = { status?: number; body?: unknown } | 'network';

/** The main PC as the layout sees it; `more` answers the calls a test is about. */
function server(more: (call: FakeCall) => Reply | undefined = () => undefined) {
  return fakeFetch((call) => {
    const own = more(call);
    if (own) return own;
    if (call.path === '/api/v1/floors?kind=all') return { body: FLOORS };
    if (call.path === '/api/v1/orders' && call.method === 'GET') return { body: ORDERS };
    if (call.path === '/api/v1/menu') return { body: MENU };
    const found = ORDERS.find((o) => call.path === `/api/v1/orders/${o.id}`);
    if (found) return { body: found };
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: `no ${call.path}` } } };
  });
}

function mount(options: { permissions?: string[]; userId?: string; store?: CashierStore; health?: HealthState } = {}) {
  const session = makeSession(
    { id: options.userId ?? 'u-cashier', username: 'priya', fullName: 'Priya Nair', roleName: 'Cashier', permissions: options.permissions ?? CASHIER },
    () => undefined,
  );
  const store = options.store ?? newCashierStore();
  const view = render(
    <SessionContext.Provider value={session}>
      <CashierStoreContext.Provider value={store}>
        <ModernLayout
          health={options.health ?? CONNECTED}
          theme="blue"
          setTheme={vi.fn()}
          openSettings={vi.fn()}
          onExit={vi.fn()}
          signOut={vi.fn()}
          canOpenReports={false}
          full={false}
          enterFullScreen={vi.fn()}
          leaveFullScreen={vi.fn()}
        />
      </CashierStoreContext.Provider>
    </SessionContext.Provider>,
  );
  return { ...view, store };
}

const navButton = (name: string) => within(screen.getByRole('navigation', { name: 'Cashier navigation' })).getByRole('button', { name });
const typeTab = (name: string) => within(screen.getByRole('tablist', { name: 'Order type' })).getByRole('tab', { name });
const creates = (calls: FakeCall[]) => calls.filter((c) => c.method === 'POST' && c.path === '/api/v1/orders');

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('Modern layout', () => {
  it('counts takeaway and delivery orders on the Orders badge, and tags the bar Offline without the main PC', async () => {
    server();
    mount({ health: { state: 'disconnected', reason: 'no answer' } });
    await screen.findByRole('button', { name: /^T1/ });
    expect(navButton('Orders').textContent).toBe('2');
    expect(screen.getByText('Offline').getAttribute('title')).toBe('The restaurant PC cannot be reached');
  });

  it('picks a free table without creating anything, and opens its order with the first item', async () => {
    const created = order({ id: 'o9', orderNumber: 19, tableId: 't1', tableName: 'T1', items: [line({ menuItemId: 'naan', itemName: 'Butter Naan' })] });
    const { calls } = server((call) => (call.method === 'POST' && call.path === '/api/v1/orders' ? { body: created } : call.path === '/api/v1/orders/o9' ? { body: created } : undefined));
    const { store } = mount();
    fireEvent.click(await screen.findByRole('button', { name: /^T1/ }));
    await screen.findByRole('button', { name: /Butter Naan/ });
    fireEvent.click(navButton('Home'));
    fireEvent.click(await screen.findByRole('button', { name: /^T1/ }));
    expect(creates(calls)).toHaveLength(0);

    fireEvent.click(await screen.findByRole('button', { name: /Butter Naan/ }));
    await waitFor(() => expect(store.two.orderId).toBe('o9'));
    expect(creates(calls)[0].body).toMatchObject({ orderType: 'dine_in', tableId: 't1', guests: 2, items: [{ menuItemId: 'naan', quantity: 1 }] });
    expect(store.openOrderId).toBe('o9');
  });

  it('lets a user who may not create orders look at a free table’s menu without adding', async () => {
    const { calls } = server();
    const store = newCashierStore();
    store.two = { ...store.two, view: 'menu', tableId: 't1' };
    mount({ permissions: ['bills.settle'], store });
    expect(await screen.findByText('You can view orders but not create them.')).toBeTruthy();
    const tile = (await screen.findByRole('button', { name: /Butter Naan/ })) as HTMLButtonElement;
    expect(tile.disabled).toBe(true);
    fireEvent.click(tile);
    expect(creates(calls)).toHaveLength(0);
  });

  it('shows why a tap adds nothing without a table, as an error', async () => {
    const { calls } = server();
    const store = newCashierStore();
    store.two = { ...store.two, view: 'menu', browse: true };
    mount({ store });
    fireEvent.click(await screen.findByRole('button', { name: /Butter Naan/ }));
    const toast = await screen.findByRole('alert');
    expect(toast.textContent).toBe('Pick a table on Home to add items to it.');
    expect(toast.className).toContain('modern__toast--error');
    expect(creates(calls)).toHaveLength(0);
  });

  it('a quick bill whose answer was lost goes again by itself with its request id; after an answered refusal a press starts afresh', async () => {
    const quick = order({ id: 'q1', orderNumber: 77, orderType: 'takeaway', tableId: null });
    const replies: Reply[] = ['network', { status: 503, body: { error: { code: 'BUSY', message: 'The main PC is busy.' } } }, { body: quick }];
    const { calls } = server((call) => (call.method === 'POST' && call.path === '/api/v1/orders' ? replies.shift() : call.path === '/api/v1/orders/q1' ? { body: quick } : undefined));
    const { store } = mount();
    await screen.findByRole('button', { name: /^T1/ });

    fireEvent.click(typeTab('Quick Bill'));
    expect((await screen.findByRole('status')).textContent).toBe('No answer came back: the order may have been made. Checking by sending the same request again…');
    await screen.findByText('The main PC is busy.', undefined, { timeout: 3000 });
    fireEvent.click(typeTab('Quick Bill'));
    await waitFor(() => expect(store.two.orderId).toBe('q1'));

    const ids = creates(calls).map((c) => c.body.requestId);
    expect(creates(calls)[0].body).toMatchObject({ orderType: 'takeaway', source: 'direct' });
    expect(ids[1]).toBe(ids[0]);
    expect(ids[2]).not.toBe(ids[1]);
    expect(store.two).toMatchObject({ view: 'menu', orderType: 'takeaway', tableId: null });
  });

  it('completes an empty quick bill when left; a failed release stays listed and is released at the next mount', async () => {
    const quick = order({ id: 'q1', version: 3, orderNumber: 77, orderType: 'takeaway', tableId: null, items: [line({ status: 'cancelled' })] });
    let refuse = true;
    const { calls } = server((call) => {
      if (call.method === 'POST' && call.path === '/api/v1/orders') return { body: quick };
      if (call.path === '/api/v1/orders/q1') return { body: quick };
      if (call.path === '/api/v1/orders/q1/complete') return refuse ? { status: 500, body: { error: { code: 'HTTP_ERROR', message: 'Could not close it.' } } } : { body: { ...quick, status: 'completed' } };
      return undefined;
    });
    const first = mount();
    await screen.findByRole('button', { name: /^T1/ });
    fireEvent.click(typeTab('Quick Bill'));
    await waitFor(() => expect(first.store.two.orderId).toBe('q1'));
    fireEvent.click(typeTab('Dine-In'));

    const list = await screen.findByRole('region', { name: 'Empty takeaway orders left open' });
    expect(within(list).getByText('#77')).toBeTruthy();
    expect(within(list).getByRole('alert').textContent).toBe('Could not close it.');
    expect(calls.find((c) => c.path === '/api/v1/orders/q1/complete')!.body).toEqual({ expectedVersion: 3 });
    expect(JSON.parse(localStorage.getItem(`${LEFT_OPEN_PREFIX}u-cashier`)!)).toEqual([{ id: 'q1', orderNumber: 77 }]);
    first.unmount();

    refuse = false;
    mount();
    await waitFor(() => expect(calls.filter((c) => c.path === '/api/v1/orders/q1/complete')).toHaveLength(2));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Empty takeaway orders left open' })).toBeNull());
    expect(localStorage.getItem(`${LEFT_OPEN_PREFIX}u-cashier`)).toBeNull();
  });

  it('leaves a quick bill with items open', async () => {
    const quick = order({ id: 'q1', orderNumber: 77, orderType: 'takeaway', tableId: null });
    let current = quick;
    const { calls } = server((call) => {
      if (call.method === 'POST' && call.path === '/api/v1/orders') return { body: quick };
      if (call.path === '/api/v1/orders/q1') return { body: current };
      return undefined;
    });
    const { store } = mount();
    await screen.findByRole('button', { name: /^T1/ });
    fireEvent.click(typeTab('Quick Bill'));
    await waitFor(() => expect(store.two.orderId).toBe('q1'));
    current = { ...quick, items: [line()] };
    fireEvent.click(typeTab('Dine-In'));
    await waitFor(() => expect(calls.filter((c) => c.path === '/api/v1/orders/q1').length).toBeGreaterThan(1));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(calls.some((c) => c.path.endsWith('/complete'))).toBe(false);
  });

  it('remembers the category view per user', async () => {
    server();
    const store = newCashierStore();
    store.two = { ...store.two, view: 'menu', browse: true };
    const a = mount({ userId: 'u-a', store });
    fireEvent.click(await screen.findByRole('button', { name: 'Show category icons only' }));
    expect(localStorage.getItem(`${CATEGORY_VIEW_PREFIX}u-a`)).toBe('icons');
    expect(document.querySelector('.menu-browser__body--icons')).not.toBeNull();
    a.unmount();

    const b = mount({ userId: 'u-b', store });
    expect(await screen.findByRole('button', { name: 'Show category icons only' })).toBeTruthy();
    b.unmount();
    mount({ userId: 'u-a', store });
    expect(await screen.findByRole('button', { name: 'Show category names' })).toBeTruthy();
  });
});
