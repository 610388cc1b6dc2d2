import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Customer } from '../api/contract/customers';
import type { Order } from '../api/contract/orders';
import { conflict, fakeFetch, menu, order, withSession, type FakeCall } from '../../test/orderFixtures';
import { customersPath } from './api';
import { ChooseCustomerDialog } from './ChooseCustomerDialog';
import { CustomerDialog } from './CustomerDialog';
import { customerNote } from './customerText';
import { paymentInForce, paymentToSend } from './DeliveryPaymentChoice';
import { OrderPeopleRow } from './OrderPeopleRow';

const customer = (i: number, fields: Partial<Customer> = {}): Customer => ({
  id: `c${i}`,
  name: `Guest ${i}`,
  phone: null,
  address: null,
  creditEnabled: false,
  creditLimitMinor: null,
  balanceMinor: 0,
  orderCount: 0,
  ...fields,
});

describe('customer texts', () => {
  it.each([
    [{ creditEnabled: false, balanceMinor: 0, orderCount: 1 }, '1 order'],
    [{ creditEnabled: false, balanceMinor: 0, orderCount: 0 }, '0 orders'],
    [{ creditEnabled: false, balanceMinor: 25050, orderCount: 9 }, 'owes ₹250.50'],
    [{ creditEnabled: true, balanceMinor: 0, orderCount: 4 }, 'credit · 4 orders'],
  ])('%o reads %s', (c, text) => {
    expect(customerNote(c)).toBe(text);
  });

  it('puts typed text into the query as one value', () => {
    expect(customersPath('')).toBe('/api/v1/customers');
    const path = customersPath('a&b #1');
    expect(new URLSearchParams(path.split('?')[1]).getAll('search')).toEqual(['a&b #1']);
  });

  it.each<[Partial<Order>, 'credit' | 'rider', 'credit' | 'rider', 'credit' | 'rider' | null]>([
    [{ deliveryPayment: null, customerCredit: false }, 'rider', 'rider', 'rider'],
    [{ deliveryPayment: null, customerCredit: true }, 'credit', 'credit', 'credit'],
    [{ deliveryPayment: 'rider', customerCredit: true }, 'rider', 'rider', null],
    [{ deliveryPayment: 'rider', customerCredit: true }, 'rider', 'credit', 'credit'],
  ])('payment %o: in force %s; pressing %s sends %s', (fields, inForce, pressed, sent) => {
    const o = order(fields);
    expect(paymentInForce(o)).toBe(inForce);
    expect(paymentToSend(o, pressed)).toBe(sent);
  });
});

describe('choose customer dialog', () => {
  it('lists the first 20 matches, searches as typed, and drops an older answer', async () => {
    let slow: (() => void) | null = null;
    const server = fakeFetch(async (call) => {
      const search = new URLSearchParams(call.path.split('?')[1] ?? '').get('search');
      if (search === 'Gu') await new Promise<void>((r) => (slow = r));
      if (search === null) return { body: Array.from({ length: 25 }, (_, i) => customer(i + 1)) };
      return { body: [customer(99, { name: `Match for ${search}`, phone: '98450 12345', creditEnabled: true, balanceMinor: 1000 })] };
    });
    render(<ChooseCustomerDialog onClose={() => undefined} onPick={() => undefined} />, { wrapper: withSession(['orders.create']) });
    expect(screen.getByText('No customers found.')).toBeTruthy();
    await waitFor(() => expect(screen.getAllByRole('listitem')).toHaveLength(20));
    const box = screen.getByRole('searchbox', { name: 'Search customers' });
    fireEvent.change(box, { target: { value: 'Gu' } });
    await waitFor(() => expect(slow).not.toBeNull());
    fireEvent.change(box, { target: { value: 'Gue ' } });
    await screen.findByRole('button', { name: /Match for Gue/ });
    slow!();
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText('Match for Gu')).toBeNull();
    expect(screen.getByRole('button', { name: /Match for Gue/ }).textContent).toBe('Match for Gue  98450 12345credit · owes ₹10.00');
    expect(server.calls.map((c) => c.path)[0]).toBe('/api/v1/customers');
  });

  it.each([
    ['two digits typed', '98', '98'],
    ['a name without digits', 'Kavya', ''],
  ])('"New customer" after %s prefills the phone from it; closing comes back to the search', async (_, typed, phone) => {
    fakeFetch(() => ({ body: [] }));
    render(<ChooseCustomerDialog onClose={() => undefined} onPick={() => undefined} />, { wrapper: withSession(['customers.manage']) });
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search customers' }), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'New customer' }));
    expect((screen.getByLabelText('Phone') as HTMLInputElement).value).toBe(phone);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect((screen.getByRole('searchbox', { name: 'Search customers' }) as HTMLInputElement).value).toBe(typed);
  });

  it('hands a saved new customer over as if it had been picked; a kitchen user gets no "New customer"', async () => {
    fakeFetch((call) => (call.method === 'POST' ? { body: { customer: customer(7, { name: 'Asha' }) } } : { body: [] }));
    const onPick = vi.fn();
    const { unmount } = render(<ChooseCustomerDialog onClose={() => undefined} onPick={onPick} />, { wrapper: withSession(['orders.create']) });
    fireEvent.click(screen.getByRole('button', { name: 'New customer' }));
    fireEvent.change(screen.getByLabelText('Name *'), { target: { value: 'Asha' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save customer' }));
    await waitFor(() => expect(onPick).toHaveBeenCalledWith(expect.objectContaining({ id: 'c7', name: 'Asha' })));
    unmount();
    render(<ChooseCustomerDialog onClose={() => undefined} onPick={onPick} />, { wrapper: withSession(['kitchen.view']) });
    expect(screen.queryByRole('button', { name: 'New customer' })).toBeNull();
  });
});

describe('new customer dialog', () => {
  // The book is searched before the save: nobody like the typed customer yet.
  const saved = (call: FakeCall) => (call.method === 'GET' ? { body: [] } : { body: { customer: customer(1) } });
  function saving(permissions: string[], reply: (call: FakeCall) => { status?: number; body?: unknown } = saved) {
    const server = fakeFetch((call) => (call.path === '/api/v1/menu' ? { body: menu({ priceTypes: [{ id: 'pt-corp', name: 'Corporate', color: '', isActive: true }] }) } : reply(call)));
    const onSaved = vi.fn();
    render(<CustomerDialog phone="98450" onClose={() => undefined} onSaved={onSaved} />, { wrapper: withSession(permissions) });
    fireEvent.change(screen.getByLabelText('Name *'), { target: { value: 'Asha' } });
    return { server, onSaved, save: () => fireEvent.click(screen.getByRole('button', { name: 'Save customer' })) };
  }

  it('sends no credit and no rate for a user without those rights', async () => {
    const { server, onSaved, save } = saving(['orders.create']);
    expect(screen.getByText('Only a manager can allow credit for a customer.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Birthday'), { target: { value: '07-14' } });
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(server.writes()[0].body).toEqual({ name: 'Asha', phone: '98450', email: '', address: '', notes: '', birthday: '07-14' });
    expect(server.calls.some((c) => c.path === '/api/v1/menu')).toBe(false);
  });

  it.each<[string, string, Record<string, unknown> | null]>([
    ['a blank limit is no limit', '', { creditEnabled: true, noCreditLimit: true }],
    ['five thousand with a comma', '5,000', { creditEnabled: true, creditLimitMinor: 500000 }],
    ['a letter in the limit', '50O0', null],
  ])('with the credit and rate rights: %s', async (_, limit, credit) => {
    const { server, onSaved, save } = saving(['orders.create', 'customers.credit', 'orders.price_type']);
    await screen.findByRole('option', { name: 'Corporate' });
    fireEvent.click(screen.getByLabelText('Allow this customer to pay later (customer credit)'));
    fireEvent.change(screen.getByLabelText('Credit limit (₹)'), { target: { value: limit } });
    save();
    if (!credit) {
      expect(screen.getByRole('alert').textContent).toBe('Enter a valid credit limit, for example 5000 (or leave it empty for no limit).');
      expect(server.writes()).toEqual([]);
      return;
    }
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(server.writes()[0].body).toMatchObject({ priceTypeId: '', ...credit });
  });

  it('shows the main PC’s message and each field’s, keeping what was typed', async () => {
    const { save } = saving(['orders.create'], (call) => call.method === 'GET' ? { body: [] } : ({
      status: 422,
      body: { error: { code: 'VALIDATION_FAILED', message: 'Check the marked fields and try again.', fields: { email: 'Enter an email address like name@example.com.' } } },
    }));
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'asha@' } });
    save();
    expect((await screen.findByText('Enter an email address like name@example.com.')).id).toBe('cust-email-error');
    expect(screen.getByText('Check the marked fields and try again.')).toBeTruthy();
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('asha@');
  });

  it('a save whose answer was lost lists the customer like it saved since, by this press or another station: used only when pressed', async () => {
    const asha = customer(7, { name: 'Asha', phone: '98450' });
    let book: Customer[] = [];
    const { server, onSaved, save } = saving(['orders.create'], (call) => {
      if (call.method === 'GET') return { body: book };
      book = [asha];
      return { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
    });
    save();
    expect(await screen.findByText('Since you pressed: Asha · 98450 was saved to the customer book, by this press or at another station.', { exact: false })).toBeTruthy();
    expect(onSaved).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Use Asha' }));
    expect(onSaved).toHaveBeenCalledWith({ customer: asha });
    expect(server.writes()).toHaveLength(1);
  });
});

describe('delivery people row', () => {
  const PERSONS = [
    { id: 'r1', name: 'Ramesh', phone: null, isActive: true, openOrders: 0 },
    { id: 'r2', name: 'Suresh', phone: null, isActive: true, openOrders: 0 },
    { id: 'r3', name: 'Imran', phone: null, isActive: false, openOrders: 0 },
  ];
  const delivery = (fields: Partial<Order> = {}) =>
    order({ orderType: 'delivery', tableId: null, customerId: 'c3', customerName: 'Sneha', customerCredit: false, deliveryPersonId: 'r1', deliveryPersonName: 'Ramesh', deliveryPayment: null, ...fields });

  function row(o: Order, reply: (call: FakeCall) => { status?: number; body?: unknown } | 'network', permissions = ['orders.modify']) {
    const server = fakeFetch((call) => (call.path === '/api/v1/delivery-persons' ? { body: PERSONS } : reply(call)));
    const props = { onChange: vi.fn(), onError: vi.fn(), onReload: vi.fn() };
    const { unmount } = render(<OrderPeopleRow order={o} {...props} />, { wrapper: withSession(permissions) });
    return { server, unmount, ...props };
  }

  it('a refusal for a stale version reloads the order and tells the panel', async () => {
    const { server, onError, onReload, onChange } = row(delivery(), () => conflict('ORDER_CHANGED', 'This order was changed on another screen.'));
    await screen.findByRole('option', { name: 'Suresh' });
    expect(screen.queryByRole('option', { name: 'Imran' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Delivery person'), { target: { value: 'r2' } });
    await waitFor(() => expect(onError).toHaveBeenCalledWith('This order was changed on another screen.'));
    expect(onReload).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled();
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/delivery-person', body: { expectedVersion: 1, deliveryPersonId: 'r2' } });
  });

  it('other failures only show; a success hands the new order on', async () => {
    const next = delivery({ version: 2, customerId: null });
    let fail = true;
    const { onError, onReload, onChange, server } = row(delivery(), () => (fail ? { status: 409, body: { error: { code: 'NOT_CREDIT_CUSTOMER', message: 'No credit account.' } } } : { body: next }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove customer' }));
    await waitFor(() => expect(onError).toHaveBeenCalledWith('No credit account.'));
    expect(onReload).not.toHaveBeenCalled();
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Remove customer' }));
    await waitFor(() => expect(onChange).toHaveBeenCalledWith(next));
    expect(server.writes().map((c) => c.body)).toEqual([
      { expectedVersion: 1, customerId: null },
      { expectedVersion: 1, customerId: null },
    ]);
  });

  it('without credit, "Credit account" is off and pressing "Delivery person collects" stores the rider', async () => {
    const { server } = row(delivery(), () => ({ body: delivery({ version: 2, deliveryPayment: 'rider' }) }));
    const group = screen.getByRole('radiogroup', { name: 'Payment collection' });
    const credit = within(group).getByRole('radio', { name: /Credit account/ });
    expect([(credit as HTMLButtonElement).disabled, credit.textContent, credit.title]).toEqual([true, 'Credit accountNot a credit customer', 'Only for a customer with credit switched on']);
    const rider = within(group).getByRole('radio', { name: /Delivery person collects/ });
    expect(rider.getAttribute('aria-checked')).toBe('true');
    expect(rider.textContent).toContain('Ramesh hands it over later');
    fireEvent.click(rider);
    await waitFor(() => expect(server.writes()).toHaveLength(1));
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/delivery-payment', body: { expectedVersion: 1, deliveryPayment: 'rider' } });
  });

  it('out for delivery the person is fixed while the customer and payment stay open; a closed order is read only', async () => {
    const { unmount } = row(delivery({ deliveryStatus: 'picked_up', customerCredit: true }), () => ({ body: {} }));
    expect((screen.getByLabelText('Delivery person') as HTMLSelectElement).disabled).toBe(true);
    expect(screen.getByText('Out for delivery')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Change' })).toBeTruthy();
    expect((screen.getByRole('radio', { name: /Credit account/ }) as HTMLButtonElement).disabled).toBe(false);
    unmount();
    row(delivery({ status: 'completed', deliveryStatus: 'delivered', deliveredAt: '2026-12-14T13:05:00Z' }), () => ({ body: {} }));
    expect(screen.queryByRole('button', { name: 'Change' })).toBeNull();
    expect(screen.getByText(/^Delivered \d\d/)).toBeTruthy();
    expect((screen.getByRole('radio', { name: /Delivery person collects/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('picks a customer from the book for the order', async () => {
    const { server, onChange } = row(delivery({ customerId: null, customerName: null }), (call) =>
      call.method === 'GET' ? { body: [customer(5, { name: 'Farhan' })] } : { body: delivery({ version: 2, customerId: 'c5', customerName: 'Farhan' }) },
    );
    expect(screen.getByText('No customer')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Add customer' }));
    fireEvent.click(await screen.findByRole('button', { name: /Farhan/ }));
    await waitFor(() => expect(onChange).toHaveBeenCalled());
    expect(server.writes()[0]).toMatchObject({ path: '/api/v1/orders/o1/customer', body: { expectedVersion: 1, customerId: 'c5' } });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
