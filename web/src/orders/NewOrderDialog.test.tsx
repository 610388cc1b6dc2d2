import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Customer } from '../api/contract/customers';
import { fakeFetch, menu, order, withSession, type FakeCall } from '../../test/orderFixtures';
import { keptCreationFor } from '../../test/owedFixtures';
import { dialogOrderBody, firstItemBody, useOrderCreation } from './createOrder';
import { NewOrderDialog, type NewOrderDialogProps } from './NewOrderDialog';
import { putOwed } from '../owed/record';
import { setSignedIn } from '../owed/signedIn';
import { forgetKept } from './newOrderCustomer';
import { CREATION_UNKNOWN, forgetPending } from './pendingCreation';
import { customerSearchTerm, splitName, type NewOrderResult } from './newOrderForm';

const customer = (fields: Partial<Customer> = {}): Customer => ({
  id: 'c1',
  name: 'Kavya Menon',
  phone: '98450 12345',
  address: '21, 1st Main',
  creditEnabled: true,
  creditLimitMinor: null,
  balanceMinor: 120000,
  orderCount: 1,
  ...fields,
});
const ALL = ['orders.create', 'customers.manage', 'customers.credit', 'orders.price_type'];
const PLATFORMS = [
  { id: 'dp-swiggy', name: 'Swiggy', isActive: true, legacySource: 'swiggy' },
  { id: 'dp-old', name: 'Old', isActive: false, legacySource: 'zomato' },
];
const PERSONS = [
  { id: 'rider-1', name: 'Ramesh', phone: '98765 00011', isActive: true, openOrders: 2 },
  { id: 'rider-3', name: 'Imran', phone: null, isActive: false, openOrders: 0 },
];
const RATES = menu({ priceTypes: [{ id: 'pt-corp', name: 'Corporate', color: '', isActive: true }] });

type Reply = Awaited<ReturnType<Parameters<typeof fakeFetch>[0]>>;
function server(extra: (call: FakeCall) => Reply | undefined = () => undefined) {
  return fakeFetch((call) => {
    const own = extra(call);
    if (own) return own;
    if (call.path === '/api/v1/delivery-platforms') return { body: PLATFORMS };
    if (call.path === '/api/v1/delivery-persons') return { body: PERSONS };
    if (call.path === '/api/v1/menu') return { body: RATES };
    if (call.path.startsWith('/api/v1/customers?')) return { body: [customer(), customer({ id: 'c2', name: 'Kavin', orderCount: 3, balanceMinor: 0 })] };
    return { status: 404, body: { error: { code: 'NOT_FOUND', message: 'nothing' } } };
  });
}

function open(props: Partial<NewOrderDialogProps> = {}, permissions = ALL) {
  const onCreate = vi.fn<(result: NewOrderResult) => void>();
  render(<NewOrderDialog orderType="takeaway" busy={false} onClose={() => undefined} onCreate={onCreate} {...props} />, { wrapper: withSession(permissions) });
  return onCreate;
}
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const start = () => fireEvent.click(screen.getByRole('button', { name: 'Start order' }));
const searches = (calls: FakeCall[]) => calls.filter((c) => c.path.startsWith('/api/v1/customers?')).map((c) => new URLSearchParams(c.path.split('?')[1]).get('search'));

describe('new order dialog', () => {
  beforeEach(() => forgetKept());

  it('dine-in: the starting guests are chosen; a booking of 10 marks none and sends 10 unless one is picked', () => {
    server();
    const onCreate = open({ orderType: 'dine_in', place: 'T4', guests: 10 });
    expect(screen.getByRole('dialog', { name: 'New dine-in order · T4' })).toBeTruthy();
    expect(screen.queryAllByRole('button', { pressed: true })).toEqual([]);
    start();
    expect(onCreate).toHaveBeenLastCalledWith({ guests: 10 });
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    start();
    expect(onCreate).toHaveBeenLastCalledWith({ guests: 3 });
  });

  it('delivery from a platform asks only its order number, and refuses an empty one', async () => {
    server();
    const onCreate = open({ orderType: 'delivery' });
    fireEvent.click(await screen.findByRole('button', { name: 'Swiggy' }));
    expect(screen.queryByRole('button', { name: 'Old' })).toBeNull();
    expect(screen.queryByLabelText('Phone')).toBeNull();
    expect(document.activeElement).toBe(screen.getByLabelText(/Swiggy order number/));
    type('Swiggy order number *', '   ');
    start();
    expect(screen.getByRole('alert').textContent).toBe('Enter the Swiggy order number.');
    expect(onCreate).not.toHaveBeenCalled();
    // Choosing a tile clears the error.
    fireEvent.click(screen.getByRole('button', { name: 'Swiggy' }));
    expect(screen.queryByRole('alert')).toBeNull();
    type('Swiggy order number *', ' 4521786 ');
    start();
    expect(onCreate).toHaveBeenCalledWith({ platformId: 'dp-swiggy', platformOrderNo: '4521786' });
  });

  it('a takeaway never offers platforms or a delivery person', () => {
    server();
    open();
    expect(screen.getByRole('dialog', { name: 'New takeaway order' })).toBeTruthy();
    expect(screen.queryByRole('group', { name: 'Order from' })).toBeNull();
    expect(screen.queryByLabelText('Delivery person')).toBeNull();
  });

  it('looks customers up by four digits of the phone, else by two letters of the name, with the text as one query value', async () => {
    expect([customerSearchTerm('984', ''), customerSearchTerm('98-45', 'K'), customerSearchTerm('984', 'Ka'), customerSearchTerm('', ' a&b #1 ')]).toEqual([null, '9845', 'Ka', 'a&b #1']);
    const s = server();
    open();
    type('Phone', '984');
    await new Promise((r) => setTimeout(r, 400));
    expect(searches(s.calls)).toEqual([]);
    type('Customer name', 'a&b #1');
    await waitFor(() => expect(searches(s.calls)).toEqual(['a&b #1']));
    type('Phone', '98 45');
    await waitFor(() => expect(searches(s.calls)).toEqual(['a&b #1', '9845']));
  });

  it('a chosen customer fills the fields; editing the name drops the choice and searches again', async () => {
    const s = server();
    const onCreate = open({ orderType: 'delivery' });
    type('Customer name', 'Kav');
    const list = await screen.findByRole('list', { name: 'Saved customers' });
    expect(list.textContent).toContain('1 order · owes ₹1,200.00');
    expect(list.textContent).toContain('3 orders');
    fireEvent.click(screen.getByRole('button', { name: /Kavya Menon/ }));
    expect(screen.getByRole('status').textContent).toBe(' Saved customer: Kavya Menon · credit allowed');
    expect((screen.getByLabelText('Phone') as HTMLInputElement).value).toBe('98450 12345');
    expect((screen.getByLabelText('Delivery address') as HTMLInputElement).value).toBe('21, 1st Main');
    expect(screen.queryByRole('list', { name: 'Saved customers' })).toBeNull();

    fireEvent.change(await screen.findByLabelText('Delivery person'), { target: { value: 'rider-1' } });
    expect(screen.getByRole('option', { name: 'Ramesh · 98765 00011 (2 on the way)' })).toBeTruthy();
    start();
    expect(onCreate).toHaveBeenLastCalledWith({ source: 'direct', customerName: 'Kavya Menon', customerPhone: '98450 12345', deliveryAddress: '21, 1st Main', deliveryPersonId: 'rider-1', customerId: 'c1' });

    const before = searches(s.calls).length;
    type('Customer name', 'Kavya Menon R');
    expect(screen.queryByRole('status')).toBeNull();
    await waitFor(() => expect(searches(s.calls).length).toBe(before + 1));
  });

  it.each<[string, string, Record<string, unknown> | null]>([
    ['an empty limit is no limit', '', { creditEnabled: true, noCreditLimit: true }],
    ['a limit with a thousands comma', '5,000', { creditEnabled: true, creditLimitMinor: 500000 }],
    ['an unreadable limit sends nothing', '5k', null],
  ])('saves a new customer with pay later: %s', async (_, limit, credit) => {
    const s = server((call) => (call.method === 'POST' ? { body: { customer: customer({ id: 'c9', name: 'Nikhil' }) } } : undefined));
    const onCreate = open();
    type('Customer name', 'Nikhil');
    type('Phone', '90000');
    fireEvent.click(screen.getByLabelText('Save to the customer book'));
    fireEvent.change(await screen.findByLabelText('Customer type'), { target: { value: 'pt-corp' } });
    fireEvent.click(screen.getByLabelText('Allow pay later'));
    type('Credit limit (₹)', limit);
    start();
    if (!credit) {
      expect(screen.getByRole('alert').textContent).toBe('Enter a valid credit limit, for example 5000 (or leave it empty for no limit).');
      expect(s.writes()).toEqual([]);
      return;
    }
    await waitFor(() => expect(onCreate).toHaveBeenCalled());
    expect(s.writes()[0].body).toEqual({ name: 'Nikhil', phone: '90000', priceTypeId: 'pt-corp', ...credit });
    expect(onCreate.mock.calls[0][0]).toMatchObject({ customerId: 'c9' });
  });

  it('a customer saved once is kept when the order start fails and is tried again', async () => {
    const s = server((call) => (call.method === 'POST' ? { body: { customer: customer({ id: 'c9', name: 'Nikhil', phone: '90000', creditEnabled: false }) } } : undefined));
    const onCreate = vi.fn();
    const props = { orderType: 'takeaway' as const, busy: false, onClose: () => undefined, onCreate };
    const { rerender } = render(<NewOrderDialog {...props} />, { wrapper: withSession(ALL) });
    type('Customer name', 'Nikhil');
    fireEvent.click(screen.getByLabelText('Save to the customer book'));
    start();
    await waitFor(() => expect(onCreate).toHaveBeenCalledTimes(1));
    rerender(<NewOrderDialog {...props} error="Cannot reach the local server. Is ovo-server running?" />);
    expect(screen.getByRole('alert').textContent).toBe('Cannot reach the local server. Is ovo-server running?');
    expect(screen.getByRole('status').textContent).toContain('Nikhil');
    start();
    expect(onCreate).toHaveBeenCalledTimes(2);
    expect(onCreate.mock.calls[1][0]).toMatchObject({ customerId: 'c9' });
    expect(s.writes()).toHaveLength(1);
  });

  it('closed and opened again after the order start failed: the same name and phone with the box ticked use the customer saved before', async () => {
    const s = server((call) => (call.method === 'POST' ? { body: { customer: customer({ id: 'c9', name: 'Nikhil', phone: '90000', creditEnabled: false }) } } : undefined));
    const first = open({ orderType: 'delivery' });
    type('Phone', '90000');
    type('Customer name', 'Nikhil');
    type('Delivery address', '12 Lake Road');
    fireEvent.click(screen.getByLabelText('Save to the customer book'));
    start();
    await waitFor(() => expect(first).toHaveBeenCalledTimes(1));
    cleanup();

    const again = open({ orderType: 'delivery', error: 'No answer came back, also when it was sent again: the order may have been made.' });
    type('Phone', '90000');
    type('Customer name', 'Nikhil ');
    type('Delivery address', '14 Lake Road');
    fireEvent.click(screen.getByLabelText('Save to the customer book'));
    start();
    await waitFor(() => expect(again).toHaveBeenCalledTimes(1));
    expect(s.writes()).toHaveLength(1);
    expect(again.mock.calls[0][0]).toMatchObject({ customerId: 'c9', customerName: 'Nikhil ', deliveryAddress: '14 Lake Road' });
    // Shown as the chosen customer, with what was typed left as it was.
    expect(screen.getByRole('status').textContent).toBe(' Saved customer: Nikhil');
    expect((screen.getByLabelText('Delivery address') as HTMLInputElement).value).toBe('14 Lake Road');
  });

  it('after a reload, the customer a creation still to settle was pressed for is listed as the saved customer, and saving them again is not offered', async () => {
    setSignedIn({ id: 'u1', name: 'Priya Nair' });
    const s = server();
    await putOwed(keptCreationFor({ id: 'c1', name: 'Kavya Menon', phone: '98450 12345' }));
    const onCreate = open();
    type('Phone', '98450 12345');
    type('Customer name', 'Kavya Menon');
    await screen.findByText('Kavya Menon', { selector: 'b' });
    expect(screen.getByRole('status').textContent).toBe(' Saved customer: Kavya Menon · credit allowed');
    expect(screen.queryByLabelText('Save to the customer book')).toBeNull();
    start();
    await waitFor(() => expect(onCreate).toHaveBeenCalledTimes(1));
    expect(onCreate.mock.calls[0][0]).toMatchObject({ customerId: 'c1' });
    expect(s.writes()).toEqual([]);

    // Another name is another customer: offered to be saved.
    type('Customer name', 'Kavya M.');
    expect(screen.getByLabelText('Save to the customer book')).toBeTruthy();
  });

  it('a failed customer save shows its message and starts nothing; without the right the box is not offered', async () => {
    server((call) => (call.method === 'POST' ? { status: 422, body: { error: { code: 'VALIDATION_FAILED', message: 'Check the marked fields and try again.' } } } : undefined));
    const onCreate = open({}, ['orders.create', 'customers.manage']);
    type('Customer name', 'Nikhil');
    fireEvent.click(screen.getByLabelText('Save to the customer book'));
    // No rates right and no credit right: nothing more to ask.
    expect(screen.queryByLabelText('Allow pay later')).toBeNull();
    start();
    expect((await screen.findByRole('alert')).textContent).toBe('Check the marked fields and try again.');
    expect(onCreate).not.toHaveBeenCalled();
  });

  it('shows "Opening…" while the host creates, with Cancel off', () => {
    server();
    open({ busy: true, orderType: 'dine_in' });
    expect((screen.getByRole('button', { name: 'Opening…' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Cancel' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('splits a one-word platform name into its larger half first', () => {
    expect(splitName('magicpin')).toEqual(['magi', 'cpin']);
    expect(splitName('Dunzo')).toEqual(['Dun', 'zo']);
    expect(splitName('Fresh Menu Now')).toEqual(['Fresh', 'Menu Now']);
  });
});

describe('order creation', () => {
  beforeEach(() => forgetPending());

  it('no answer, also to its own repeat: a new dialog says so; Start order with the name changed opens that order, holding the name typed last', async () => {
    let n = 0;
    const s = fakeFetch((call) => {
      const takeaway = { id: 'o9', orderType: 'takeaway', tableId: null, tableName: null } as const;
      if (call.method === 'POST') return ++n <= 2 ? 'network' : { body: order({ ...takeaway, customerName: 'Meera', version: 1 }) };
      if (call.method === 'GET') return { body: order({ ...takeaway, customerName: 'Meera', customerPhone: '98765', version: 1 }) };
      return { body: order({ ...takeaway, customerName: 'Meera Iyer', customerPhone: '98765', version: 2 }) };
    });
    const { result } = renderHook(() => useOrderCreation());
    const build = (name: string) => (id: string) => dialogOrderBody(id, 'takeaway', null, { source: 'direct', customerName: name, customerPhone: '98765' });
    await act(() => result.current.create(build('Meera')));
    expect(result.current.error).toBe(CREATION_UNKNOWN);
    // Cancel, and New order again: the dialog starts by saying what is not settled.
    act(() => result.current.begin());
    expect(result.current.error).toBe(CREATION_UNKNOWN);
    let made;
    await act(async () => {
      made = await result.current.create(build('Meera Iyer'));
    });
    expect(made).toMatchObject({ id: 'o9', customerName: 'Meera Iyer' });
    const posts = s.calls.filter((c) => c.method === 'POST');
    expect(posts.map((c) => c.body.requestId)).toEqual([posts[0].body.requestId, posts[0].body.requestId, posts[0].body.requestId]);
    expect(posts.map((c) => c.body.customerName)).toEqual(['Meera', 'Meera', 'Meera']);
    expect(s.calls.filter((c) => c.method === 'PATCH').map((c) => [c.path, c.body])).toEqual([['/api/v1/orders/o9', { expectedVersion: 1, customerName: 'Meera Iyer' }]]);
    act(() => result.current.begin());
    expect(result.current.error).toBeNull();
  });

  it('an unsettled creation refused when sent again made nothing: the press is sent as it is, with a new id', async () => {
    const replies: ('network' | { status?: number; body: unknown })[] = [
      'network',
      'network',
      { status: 409, body: { error: { code: 'TABLE_BUSY', message: 'P1 already has order #1010.' } } },
      { body: order({ id: 'o9' }) },
    ];
    const s = fakeFetch(() => replies.shift()!);
    const { result } = renderHook(() => useOrderCreation());
    const guests = (count: number) => (id: string) => dialogOrderBody(id, 'dine_in', 't1', { guests: count });
    await act(() => result.current.create(guests(2)));
    let made;
    await act(async () => {
      made = await result.current.create(guests(4));
    });
    expect(made).toMatchObject({ id: 'o9' });
    const bodies = s.calls.map((c) => c.body);
    expect(bodies.map((b) => b.guests)).toEqual([2, 2, 2, 4]);
    expect(bodies[2].requestId).toBe(bodies[0].requestId);
    expect(bodies[3].requestId).not.toBe(bodies[0].requestId);
  });

  it('builds the first-item body from the draft, leaving out what is empty', () => {
    const line = { menuItemId: 'samosa', quantity: 1 };
    expect(firstItemBody('r', 't3', { guests: '4', phone: ' 98 ', name: ' Asha ', address: '', note: ' no onion ', customerId: 'c1' }, line, { id: 'pt-corp', allowed: true })).toEqual({
      requestId: 'r',
      orderType: 'dine_in',
      tableId: 't3',
      items: [line],
      guests: 4,
      customerName: 'Asha',
      customerPhone: '98',
      customerId: 'c1',
      notes: 'no onion',
      priceTypeId: 'pt-corp',
    });
    expect(firstItemBody('r', 't3', { guests: 'two', phone: '', name: '', address: '', note: '', customerId: '' }, line, { id: 'pt-corp', allowed: false })).toEqual({
      requestId: 'r',
      orderType: 'dine_in',
      tableId: 't3',
      items: [line],
    });
  });
});
