import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OnlineOrderSync, PlatformConnection } from '../api/contract/onlineOrders';
import { fakeServer } from '../../test/fakeServer';
import { onlineOrder } from '../../test/onlineFixtures';
import { withSession } from '../../test/orderFixtures';
import { NowContext } from '../ui/clock';
import { OnlineOrderCard } from './OnlineOrderCard';
import { OnlineOrdersPanel } from './OnlineOrdersPanel';
import { connectionText, countdown, syncLine } from './platformText';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const MANAGER = withSession(['online_orders.view', 'online_orders.manage', 'orders.cancel']);
const NOW = new Date('2026-12-14T13:00:00Z');
const ahead = (seconds: number) => new Date(NOW.getTime() + seconds * 1000).toISOString();

describe('deadlines and words', () => {
  it.each([
    [ahead(90), 'new', '2 min left to accept'],
    [ahead(150), 'new', '3 min left to accept'],
    [ahead(20), 'new', 'time is up'],
    [ahead(-300), 'new', 'time is up'],
    [null, 'new', null],
    ['soon', 'new', null],
    [ahead(600), 'accepted', null],
  ] as const)('acceptBy %s while %s gives %s', (acceptBy, status, text) => {
    expect(countdown({ acceptBy, status }, NOW)).toBe(text);
  });

  const conn = (fields: Partial<PlatformConnection>): PlatformConnection => ({ platform: 'swiggy', enabled: true, mode: 'live', status: 'connected', pendingActions: 0, lastError: null, ...fields });
  it.each([
    [conn({}), 'Swiggy: connected', 'ok'],
    [conn({ mode: 'sandbox', status: 'awaiting_approval' }), 'Swiggy: sandbox · awaiting partner approval', 'wait'],
    [conn({ status: 'disconnected' }), 'Swiggy: switched on, not connected yet', 'wait'],
    [conn({ status: 'disconnected', pendingActions: 2 }), 'Swiggy: connection lost (will resend) · 2 waiting to send', 'wait'],
    [conn({ platform: 'zomato', status: 'disconnected', lastError: 'timeout' }), 'Zomato: connection lost (will resend)', 'wait'],
    [conn({ status: 'error' }), 'Swiggy: error', 'bad'],
    [conn({ status: '' }), 'Swiggy: not set up', 'off'],
  ])('connection chip %#', (c, text, tone) => {
    expect(connectionText(c)).toEqual({ text, tone });
  });

  const msg = (kind: string, status: string, lastError: string | null = null): OnlineOrderSync => ({ kind, status, lastError });
  it.each([
    [[msg('accept', 'pending')], { text: 'Waiting to tell Swiggy: accept. It is sent automatically. ', alarm: false, refused: false }],
    [[msg('accept', 'pending', 'timeout'), msg('ready', 'pending')], { text: 'Waiting to tell Swiggy: accept, ready (timeout). It is sent automatically. ', alarm: true, refused: false }],
    [[msg('accept', 'blocked'), msg('ready', 'failed', 'HTTP 500'), msg('picked_up', 'pending')], { text: 'Swiggy did not take: accept (refused), ready (HTTP 500). ', alarm: true, refused: true }],
  ])('platform messages %#', (sync, line) => {
    expect(syncLine('swiggy', sync)).toEqual(line);
  });
});

describe('OnlineOrderCard', () => {
  const card = (order = onlineOrder(), permissions = MANAGER) => render(<OnlineOrderCard order={order} now={NOW} canAct onChanged={() => undefined} />, { wrapper: permissions });

  it('with unmatched items offers Accept disabled and names them; outside texts stay text', () => {
    card(onlineOrder({ unmapped: ['Paneer 65', 'Lassi'], instructions: '<b>ring twice</b>', customerName: '<img src=x>' }));
    expect(screen.getByRole('button', { name: 'Accept' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('note').textContent).toContain('Not matched to your menu yet: Paneer 65, Lassi.');
    expect(screen.getByText('<b>ring twice</b>')).toBeTruthy();
    expect(screen.getByText('<img src=x> · 4th Cross')).toBeTruthy();
    expect(document.querySelector('img')).toBeNull();
  });

  it('accepts with the chosen minutes as a number; a failure stays on the card and the buttons come back', async () => {
    let fail = true;
    const server = fakeServer({
      'POST /api/v1/online-orders/onl-1/accept': () => (fail ? { status: 409, body: { error: { code: 'ONLINE_ORDER_DECIDED', message: 'Already answered.' } } } : { body: {} }),
    });
    card();
    fireEvent.change(screen.getByRole('combobox', { name: 'Preparation time' }), { target: { value: '30' } });
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    expect(await screen.findByText('Already answered.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Accept' })).toHaveProperty('disabled', false);
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await vi.waitFor(() => expect(server.calls).toHaveLength(2));
    expect(server.calls[1].body).toEqual({ prepMinutes: 30 });
  });

  it('an accept whose answer was lost ends as done once the open orders show it accepted', async () => {
    const onChanged = vi.fn();
    const server = fakeServer({
      'POST /api/v1/online-orders/onl-1/accept': () => ({ status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } }),
      'GET /api/v1/online-orders?status=open': () => ({ body: [onlineOrder({ status: 'accepted' })] }),
    });
    render(<OnlineOrderCard order={onlineOrder()} now={NOW} canAct onChanged={onChanged} />, { wrapper: MANAGER });
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await vi.waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(screen.queryByText('Cannot reach the main PC.')).toBeNull();
    expect(server.calls.filter((c) => c.method === 'POST')).toHaveLength(1);
  });

  it.each([
    [onlineOrder({ status: 'cancelled', actions: [], cancelledBy: '', cancelReason: 'rider unavailable' }), 'Cancelled by someone: rider unavailable'],
    [onlineOrder({ status: 'expired', actions: [] }), 'Not accepted in time; the platform has given up on it.'],
    [onlineOrder({ charges: { ...onlineOrder().charges, paymentMode: 'prepaid', discountMinor: 5000 } }), 'Total (prepaid)'],
  ])('endings and totals %#', (order, text) => {
    card(order);
    expect(screen.getByText(text, { exact: false })).toBeTruthy();
  });

  it('a step order shows its steps in order and the reject dialog needs a reason of three letters', async () => {
    const server = fakeServer({ 'POST /api/v1/online-orders/onl-1/reject': () => ({ body: {} }) });
    card(onlineOrder({ actions: ['accept', 'reject', 'ready', 'preparing'] }));
    const names = within(document.querySelector('.online-card__actions') as HTMLElement)
      .getAllByRole('button')
      .map((b) => b.textContent?.trim());
    expect(names).toEqual(['Accept', 'Reject', 'Preparing', 'Ready']);
    fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    const dialog = screen.getByRole('dialog', { name: 'Reject Swiggy order #101' });
    fireEvent.change(within(dialog).getByLabelText(/Reason/), { target: { value: ' ab ' } });
    expect(within(dialog).getByRole('button', { name: 'Reject order' })).toHaveProperty('disabled', true);
    fireEvent.change(within(dialog).getByLabelText(/Reason/), { target: { value: '  out of dosa batter ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Reject order' }));
    await vi.waitFor(() => expect(server.calls[0]?.body).toEqual({ reason: 'out of dosa batter' }));
  });
});

describe('OnlineOrdersPanel', () => {
  it('a quiet panel shows nothing until the first answer; a failed first load shows the error', async () => {
    let answer: (v: { status?: number; body?: unknown }) => void = () => undefined;
    fakeServer({
      'GET /api/v1/online-orders?status=open': () => new Promise((resolve) => (answer = resolve)),
      'GET /api/v1/online-orders/settings': () => ({ body: { platforms: [] } }),
    });
    const { container } = render(<OnlineOrdersPanel quiet />, { wrapper: MANAGER });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(container.textContent).toBe('');
    act(() => answer({ status: 503, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC does not answer.' } } }));
    expect(await screen.findByRole('alert')).toBeTruthy();
  });

  it('without rights to the settings, shows no chips and hides while nothing is open', async () => {
    const server = fakeServer({ 'GET /api/v1/online-orders?status=open': () => ({ body: [] }) });
    const { container } = render(<OnlineOrdersPanel />, { wrapper: withSession(['online_orders.manage']) });
    await vi.waitFor(() => expect(server.paths()).toContain('GET /api/v1/online-orders?status=open'));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(server.paths()).not.toContain('GET /api/v1/online-orders/settings');
    expect(container.textContent).toBe('');
  });

  it('is not there for a user who may neither view nor handle these orders, and asks nothing', async () => {
    const server = fakeServer({});
    const { container } = render(<OnlineOrdersPanel quiet />, { wrapper: withSession(['orders.create', 'settings.manage']) });
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(container.textContent).toBe('');
    expect(server.paths()).toEqual([]);
  });

  it('keeps the list shown while the other filter loads, and a late answer of the old filter never replaces the new one', async () => {
    const answers: Record<string, (v: { body: unknown }) => void> = {};
    let openCalls = 0;
    fakeServer({
      'GET /api/v1/online-orders?status=open': () => {
        openCalls += 1;
        return openCalls === 1 ? { body: [onlineOrder()] } : new Promise((resolve) => (answers.open = resolve));
      },
      'GET /api/v1/online-orders?status=done': () => new Promise((resolve) => (answers.done = resolve)),
      'GET /api/v1/online-orders/settings': () => ({ body: { platforms: [{ platform: 'swiggy', enabled: true, mode: 'live', status: 'connected', pendingActions: 0, lastError: null }] } }),
    });
    render(<OnlineOrdersPanel />, { wrapper: MANAGER });
    expect(await screen.findByRole('article', { name: 'Swiggy order 101' })).toBeTruthy();
    expect(screen.getByText('Swiggy: connected')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    fireEvent.click(screen.getByRole('button', { name: 'Finished' }));
    await vi.waitFor(() => expect(answers.done).toBeDefined());
    expect(screen.getByRole('article', { name: 'Swiggy order 101' })).toBeTruthy();
    await act(async () => answers.done({ body: [onlineOrder({ id: 'onl-2', displayNo: '102', status: 'delivered', actions: [] })] }));
    await act(async () => answers.open({ body: [onlineOrder({ id: 'onl-3', displayNo: '103' })] }));
    expect(screen.getByRole('article', { name: 'Swiggy order 102' })).toBeTruthy();
    expect(screen.queryByRole('article', { name: 'Swiggy order 103' })).toBeNull();
  });

  it('a press refused while another till decided the order: said over the list once its card has gone, with where it stands, until Seen', async () => {
    let decided = false;
    fakeServer({
      'GET /api/v1/online-orders?status=open': () => ({ body: decided ? [] : [onlineOrder()] }),
      'GET /api/v1/online-orders?status=done': () => ({ body: decided ? [onlineOrder({ status: 'rejected', rejectReason: 'Out of samosas', actions: [] })] : [] }),
      'GET /api/v1/online-orders/settings': () => ({ body: { platforms: [] } }),
      'POST /api/v1/online-orders/onl-1/accept': () => {
        decided = true;
        return { status: 409, body: { error: { code: 'ONLINE_ORDER_DECIDED', message: 'This order was already answered.' } } };
      },
    });
    render(<OnlineOrdersPanel />, { wrapper: MANAGER });
    fireEvent.click(await screen.findByRole('button', { name: 'Accept' }));
    const said = await screen.findByText(/^Swiggy order #101: This order was already answered\./);
    await vi.waitFor(() => expect(said.textContent).toContain('It stands Rejected now (Rejected: Out of samosas).'));
    expect(screen.queryByRole('article', { name: 'Swiggy order 101' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Seen' }));
    expect(screen.queryByText(/^Swiggy order #101:/)).toBeNull();
  });

  it('counts down with the 15 s tick of the clock until the time is up', async () => {
    vi.useFakeTimers();
    let now = NOW.getTime();
    fakeServer({
      'GET /api/v1/online-orders?status=open': () => ({ body: [onlineOrder({ acceptBy: ahead(100) })] }),
      'GET /api/v1/online-orders/settings': () => ({ body: { platforms: [] } }),
    });
    render(
      <NowContext.Provider value={() => new Date(now)}>
        <OnlineOrdersPanel />
      </NowContext.Provider>,
      { wrapper: MANAGER },
    );
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByText(/2 min left to accept/)).toBeTruthy();
    now += 45_000;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    // 55 s ahead rounds to 1 minute.
    expect(screen.getByText(/1 min left to accept/)).toBeTruthy();
    now += 35_000;
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    // 20 s ahead rounds to 0.
    expect(screen.getByText(/time is up/)).toBeTruthy();
  });
});
