import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { StrictMode, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Bill } from '../api/contract/bills';
import type { Order } from '../api/contract/orders';
import { ALL_BILL_RIGHTS, bill, checkoutWrapper, config, payment, upiRequest } from '../../test/billFixtures';
import { fakeFetch, line, menu, order, type FakeCall } from '../../test/orderFixtures';
import { CheckoutPanel } from './CheckoutPanel';

type Reply = { status?: number; body?: unknown } | 'network';
const notFound = { status: 404, body: { error: { code: 'NOT_FOUND', message: 'None.' } } };

/** The main PC's answers the checkout needs around the call under test. */
function mainPc(routes: Record<string, (call: FakeCall) => Reply> = {}) {
  return fakeFetch((call) => {
    const key = `${call.method} ${call.path.split('?')[0]}`;
    if (routes[key]) return routes[key](call);
    switch (key) {
      case 'GET /api/v1/billing':
        return { body: config() };
      case 'GET /api/v1/settings/upi':
        return { body: { enabled: false, vpa: '' } };
      case 'GET /api/v1/upi/gateways/available':
        return { body: [] };
      case 'GET /api/v1/menu':
        return { body: menu() };
      case 'GET /api/v1/whatsapp/status':
        return { body: { canSendReceipts: false } };
      case 'GET /api/v1/bills/b1':
        return { body: bill() };
      case 'GET /api/v1/orders/o1/merge-group':
        return { body: null };
      default:
        return notFound;
    }
  });
}

function open(o: Order, { permissions = ALL_BILL_RIGHTS, refresh = () => undefined, current = undefined as unknown, strict = false, shiftError = null as string | null } = {}) {
  const calls = { close: vi.fn(), changed: vi.fn(), settled: vi.fn() };
  const Shift = checkoutWrapper(permissions, current === undefined ? { refresh, error: shiftError } : { refresh, current: current as never, error: shiftError });
  const wrapper = ({ children }: { children: ReactNode }) => (strict ? <StrictMode>{Shift({ children })}</StrictMode> : Shift({ children }));
  render(<CheckoutPanel order={o} onClose={calls.close} onOrderChanged={calls.changed} onSettled={calls.settled} />, { wrapper });
  return calls;
}

const billed = (fields: Partial<Order> = {}) => order({ bill: { id: 'b1', invoiceNumber: 'ST/2026-27/00041', totalMinor: 42000, paidMinor: 0, status: 'unpaid' }, ...fields });
const posts = (server: { calls: FakeCall[] }, path: string) => server.calls.filter((c) => c.method === 'POST' && c.path === path);
const button = (name: string | RegExp) => screen.getByRole('button', { name });

describe('making the bill', () => {
  it('makes the bill at once, one time only, even when effects run twice', async () => {
    const server = mainPc({ 'POST /api/v1/orders/o1/bill': () => ({ body: bill() }) });
    const calls = open(order({ items: [line({ status: 'sent' })] }), { strict: true });
    expect(await screen.findByLabelText('Receipt ST/2026-27/00041')).toBeTruthy();
    expect(posts(server, '/api/v1/orders/o1/bill')).toHaveLength(1);
    expect(posts(server, '/api/v1/orders/o1/bill')[0].body).toMatchObject({ expectedVersion: 1, serviceCharge: false });
    expect(calls.changed).toHaveBeenCalled();
    expect(screen.getByRole('dialog', { name: 'Bill ST/2026-27/00041' })).toBeTruthy();
  });

  it('no answer to the immediate attempt: the same request goes again by itself, then on "Try again"', async () => {
    const replies: Reply[] = ['network', 'network', { body: bill() }];
    const server = mainPc({ 'POST /api/v1/orders/o1/bill': () => replies.shift()! });
    const calls = open(order({ items: [line({ status: 'sent' })] }));
    await screen.findByText(
      'No answer came back, also when the same request was sent again: it is not known whether the bill was made. Pressing again unchanged sends this same request; the main PC cannot do it twice.',
      undefined,
      { timeout: 3000 },
    );
    expect(posts(server, '/api/v1/orders/o1/bill')).toHaveLength(2);
    fireEvent.click(button('Try again'));
    await screen.findByLabelText('Receipt ST/2026-27/00041');
    const ids = posts(server, '/api/v1/orders/o1/bill').map((c) => c.body.requestId);
    expect(ids).toEqual([ids[0], ids[0], ids[0]]);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(calls.close).toHaveBeenCalled();
  });

  it('with items on hold it waits for the cashier and says what stays behind', async () => {
    const server = mainPc({ 'POST /api/v1/orders/o1/bill': () => ({ body: bill() }) });
    const o = order({
      itemCount: 7,
      subtotalMinor: 52000,
      items: [line({ status: 'sent', quantity: 2, lineTotalMinor: 40000 }), line({ quantity: 5, held: true, itemName: 'Gulab Jamun', lineTotalMinor: 12000 })],
    });
    open(o);
    expect(await screen.findByText('2 items')).toBeTruthy();
    expect(screen.getByText('₹400.00')).toBeTruthy();
    expect(screen.getByRole('note').textContent).toBe('Not taken, on hold: 5 × Gulab Jamun. It is taken off the order when the bill is made.');
    expect(posts(server, '/api/v1/orders/o1/bill')).toHaveLength(0);
    fireEvent.click(button('Make bill'));
    await screen.findByLabelText('Receipt ST/2026-27/00041');
    expect(posts(server, '/api/v1/orders/o1/bill')).toHaveLength(1);
  });
});

describe('making the bill, against what the main PC holds', () => {
  const group = { members: [{ tableName: 'T2' }, { tableName: 'T9' }], combined: null, subtotalMinor: 132800 };

  it('a table merged with others is never billed here by itself: it says to bill them together', async () => {
    const server = mainPc({ 'GET /api/v1/orders/o1/merge-group': () => ({ body: group }), 'POST /api/v1/orders/o1/bill': () => ({ body: bill() }) });
    const calls = open(order({ items: [line({ status: 'sent' })] }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'T2 + T9 are merged: their one bill is made for the tables together, never for one of them. Close this and press Bill & pay on the order.',
    );
    expect(posts(server, '/api/v1/orders/o1/bill')).toEqual([]);
    fireEvent.click(screen.getByText('Close', { selector: 'button' }));
    expect(calls.close).toHaveBeenCalled();
  });

  it('whether the table is merged cannot be read: no bill until it can', async () => {
    let fail = true;
    const server = mainPc({
      'GET /api/v1/orders/o1/merge-group': () => (fail ? { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } } : { body: null }),
      'POST /api/v1/orders/o1/bill': () => ({ body: bill() }),
    });
    open(order({ items: [line({ status: 'sent' })] }));
    expect((await screen.findByRole('alert')).textContent).toBe('The main PC did not answer.');
    expect(posts(server, '/api/v1/orders/o1/bill')).toEqual([]);
    fail = false;
    fireEvent.click(button('Try again'));
    await screen.findByLabelText('Receipt ST/2026-27/00041');
    expect(posts(server, '/api/v1/orders/o1/bill')).toHaveLength(1);
  });

  it('a repeat answered with a bill that is void now bills nothing by itself; the next press is a new request', async () => {
    const replies: Reply[] = ['network', { body: bill() }, { body: bill({ id: 'b2', invoiceNumber: 'ST/2026-27/00042' }) }];
    let held: Partial<Bill> = { status: 'void', voidReason: 'Taken back to add items', dueMinor: 0 };
    const server = mainPc({
      'POST /api/v1/orders/o1/bill': () => replies.shift()!,
      'GET /api/v1/bills/b1': () => ({ body: bill(held) }),
      'GET /api/v1/bills/b2': () => ({ body: bill({ id: 'b2', invoiceNumber: 'ST/2026-27/00042' }) }),
    });
    open(order({ items: [line({ status: 'sent' })] }));
    await screen.findByText(
      'Bill ST/2026-27/00041, made by this press, is void now (taken back or voided at another till): nothing is billed. Pressing again bills the order as it stands now.',
      undefined,
      { timeout: 3000 },
    );
    expect(screen.queryByRole('button', { name: /^Pay/ })).toBeNull();
    held = {};
    fireEvent.click(button('Try again'));
    await screen.findByLabelText('Receipt ST/2026-27/00042');
    const ids = posts(server, '/api/v1/orders/o1/bill').map((c) => c.body.requestId);
    expect(ids).toHaveLength(3);
    expect(ids[1]).toBe(ids[0]);
    expect(ids[2]).not.toBe(ids[0]);
  });
});

describe('the bill taken back at another till', () => {
  it('the order read again without its bill: the bill shown is read again and says it is void, with no Pay', async () => {
    let held: Partial<Bill> = {};
    mainPc({ 'GET /api/v1/bills/b1': () => ({ body: bill(held) }) });
    const wrapper = checkoutWrapper(ALL_BILL_RIGHTS);
    const props = { onClose: vi.fn(), onOrderChanged: vi.fn(), onSettled: vi.fn() };
    const view = render(<CheckoutPanel order={billed()} {...props} />, { wrapper });
    await screen.findByRole('button', { name: /^Pay ₹/ });
    held = { status: 'void', voidReason: 'Taken back to add items', dueMinor: 0 };
    view.rerender(<CheckoutPanel order={order({ version: 2, bill: null })} {...props} />);
    expect(await screen.findByRole('heading', { name: 'Bill void' })).toBeTruthy();
    expect(screen.getByText('Reason: Taken back to add items')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Pay ₹/ })).toBeNull();
    expect(screen.queryByText('Making the bill…')).toBeNull();
  });
});

describe('the bill as loaded', () => {
  it.each([
    ['void', { status: 'void', voidReason: 'Guest left', dueMinor: 0 }, 'Bill void'],
    ['refunded', { status: 'refunded', paidMinor: 42000, refundedMinor: 42000, dueMinor: 0 }, 'Bill refunded'],
    ['partially refunded', { status: 'partially_refunded', paidMinor: 42000, refundedMinor: 2000, dueMinor: 0 }, 'Bill partly refunded'],
  ] as const)('a %s bill shows its own state, never "Payment complete"', async (_name, fields, heading) => {
    mainPc({ 'GET /api/v1/bills/b1': () => ({ body: bill(fields as Partial<Bill>) }) });
    const calls = open(billed());
    expect(await screen.findByRole('heading', { name: heading })).toBeTruthy();
    expect(screen.queryByText('Payment complete')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Bill ST/2026-27/00041' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect([calls.close.mock.calls.length, calls.settled.mock.calls.length]).toEqual([1, 0]);
  });

  it('a paid bill: "Paid ·" title, the change to return, and closing settles', async () => {
    mainPc({ 'GET /api/v1/bills/b1': () => ({ body: bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, payments: [payment('Cash', 42000, 50000)] }) }) });
    const calls = open(billed());
    expect(await screen.findByRole('heading', { name: 'Payment complete' })).toBeTruthy();
    expect(screen.getByText('Return change:').textContent).toBe('Return change: ₹80.00');
    expect(screen.getByText('₹420.00 received · table is free')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('dialog', { name: 'Paid · ST/2026-27/00041' }), { key: 'Escape' });
    expect([calls.close.mock.calls.length, calls.settled.mock.calls.length]).toEqual([0, 1]);
  });

  it('a failed configuration load shows its message and nothing else', async () => {
    mainPc({ 'GET /api/v1/billing': () => ({ status: 500, body: { error: { code: 'INTERNAL', message: 'Billing is down.' } } }) });
    open(billed());
    expect(await screen.findByText('Billing is down.')).toBeTruthy();
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.queryByLabelText(/^Receipt/)).toBeNull();
  });

  it('printing: on this PC with a note, in the page without any bill printer, and the KOT needs one', async () => {
    vi.stubGlobal('print', vi.fn());
    const noPrinter = { status: 409, body: { error: { code: 'BILL_PRINTER_NOT_SET', message: 'No bill printer is chosen yet.' } } };
    let mode = 'local';
    const server = mainPc({
      'GET /kesta/settings': () => ({ body: { billPrinter: { mode, printerName: mode === 'local' ? 'Counter' : '', printerKind: 'escpos' }, printingAvailable: true } }),
      'POST /api/v1/bills/b1/print-text': () => ({ body: { text: 'Saffron Table\n' } }),
      'POST /kesta/print': () => ({ body: { printed: true } }),
      'POST /api/v1/bills/b1/print': () => noPrinter,
      'POST /api/v1/bills/b1/print-kot': () => noPrinter,
    });
    open(billed());
    fireEvent.click(await screen.findByRole('button', { name: 'Print bill' }));
    expect(await screen.findByText('Bill sent to the printer.')).toBeTruthy();
    expect(posts(server, '/kesta/print')[0].body).toEqual({ text: 'Saffron Table\n', document: 'Tavolen bill' });

    mode = 'main';
    fireEvent.click(button('Print bill'));
    await waitFor(() => expect(document.body.querySelector(':scope > .print-area')?.textContent).toContain('TAX INVOICE'));
    fireEvent.click(button('Print KOT'));
    expect(await screen.findByText(/^No bill printer is chosen yet\. On the main PC open Admin Control/)).toBeTruthy();
    vi.unstubAllGlobals();
  });
});

describe('paying', () => {
  it('a lost answer: the same request goes again by itself and tells the payment recorded; the next payment gets a new id', async () => {
    const partPaid = bill({ paidMinor: 10000, dueMinor: 32000, payments: [payment('Cash', 10000)] });
    const replies: Reply[] = [
      { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'The main PC did not answer.' } } },
      { body: partPaid },
      { body: bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, payments: [payment('Cash', 10000), payment('Card', 32000)] }) },
    ];
    let now = bill();
    const server = mainPc({
      'POST /api/v1/bills/b1/payments': () => {
        const reply = replies.shift()!;
        if (reply !== 'network' && reply.status === undefined) now = reply.body as Bill;
        return reply;
      },
      'GET /api/v1/bills/b1': () => ({ body: now }),
    });
    const calls = open(billed());
    const amount = await screen.findByLabelText('Amount');
    fireEvent.change(amount, { target: { value: '100' } });
    fireEvent.click(button('Pay ₹100.00'));
    expect(await screen.findByText('No answer came back for ₹100.00 Cash. Sending the same payment again to learn whether it was recorded…')).toBeTruthy();
    expect(((await screen.findByRole('button', { name: 'Pay ₹100.00' })) as HTMLButtonElement).disabled).toBe(true);
    expect(await screen.findByText('₹100.00 Cash is recorded.', undefined, { timeout: 3000 })).toBeTruthy();
    await screen.findByText('Still due');
    fireEvent.click(screen.getByRole('radio', { name: 'Card' }));
    fireEvent.click(button('Pay ₹320.00'));
    await screen.findByRole('heading', { name: 'Payment complete' });
    const bodies = posts(server, '/api/v1/bills/b1/payments').map((c) => c.body);
    expect(bodies.map((b) => b.payments)).toEqual([
      [{ methodId: 'pm-cash', amountMinor: 10000 }],
      [{ methodId: 'pm-cash', amountMinor: 10000 }],
      [{ methodId: 'pm-card', amountMinor: 32000 }],
    ]);
    expect(bodies[1].requestId).toBe(bodies[0].requestId);
    expect(bodies[2].requestId).not.toBe(bodies[1].requestId);
    expect(calls.changed).toHaveBeenCalledTimes(1);
  });

  it('cash: quick amounts fill the cash received, the change shows, and the tender is sent', async () => {
    const server = mainPc({ 'POST /api/v1/bills/b1/payments': () => ({ body: bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, payments: [payment('Cash', 42000, 50000)] }) }) });
    open(billed());
    const chips = within(await screen.findByRole('group', { name: 'Quick cash' })).getAllByRole('button');
    expect(chips.map((c) => c.textContent)).toEqual(['₹420.00', '₹500.00', '₹600.00', '₹2,000.00']);
    fireEvent.click(chips[1]);
    expect((screen.getByLabelText('Cash received') as HTMLInputElement).value).toBe('500.00');
    expect(screen.getByText('Change to return:').textContent).toBe('Change to return: ₹80.00');
    fireEvent.click(button('Pay ₹420.00'));
    await screen.findByText('Return change:');
    expect(posts(server, '/api/v1/bills/b1/payments')[0].body.payments).toEqual([{ methodId: 'pm-cash', amountMinor: 42000, tenderedMinor: 50000 }]);
  });

  it("another till's payment that came in while this one's answer was on its way is shown: the bill is read once more", async () => {
    let paidElsewhere = false;
    mainPc({
      'GET /api/v1/bills/b1': () => ({
        body: paidElsewhere ? bill({ paidMinor: 25000, dueMinor: 17000, payments: [payment('Cash', 15000, null), payment('Cash', 10000, null)] }) : bill(),
      }),
      // This till's answer holds only its own payment; the other till's was recorded just after.
      'POST /api/v1/bills/b1/payments': () => {
        paidElsewhere = true;
        return { body: bill({ paidMinor: 15000, dueMinor: 27000, payments: [payment('Cash', 15000, null)] }) };
      },
    });
    open(billed());
    await screen.findByRole('button', { name: 'Pay ₹420.00' });
    fireEvent.change(document.getElementById('pay-amount')!, { target: { value: '150' } });
    fireEvent.click(button('Pay ₹150.00'));
    expect(await screen.findByRole('button', { name: 'Pay ₹170.00' })).toBeTruthy();
  });

  it('nothing due: Pay sends an empty list', async () => {
    const server = mainPc({
      'GET /api/v1/bills/b1': () => ({ body: bill({ discountMinor: 42000, totalMinor: 0, dueMinor: 0 }) }),
      'POST /api/v1/bills/b1/payments': () => ({ body: bill({ status: 'paid', totalMinor: 0, dueMinor: 0 }) }),
    });
    open(billed());
    fireEvent.click(await screen.findByRole('button', { name: 'Pay ₹0.00' }));
    await screen.findByRole('heading', { name: 'Payment complete' });
    expect(posts(server, '/api/v1/bills/b1/payments')[0].body.payments).toEqual([]);
  });

  it('NO_OPEN_SHIFT asks the shift again; without a shift the form asks to open one', async () => {
    mainPc({ 'POST /api/v1/bills/b1/payments': () => ({ status: 409, body: { error: { code: 'NO_OPEN_SHIFT', message: 'Open your shift first.' } } }) });
    const refresh = vi.fn();
    open(billed(), { refresh });
    fireEvent.click(await screen.findByRole('button', { name: 'Pay ₹420.00' }));
    await screen.findByText('Open your shift first.');
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('without an open shift the whole form is the shift opening', async () => {
    const server = mainPc({ 'POST /api/v1/shifts': () => ({ body: { shift: {} } }) });
    const refresh = vi.fn();
    open(billed(), { refresh, current: { shift: null } });
    expect(await screen.findByRole('heading', { name: 'Open your shift first' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Pay / })).toBeNull();
    fireEvent.click(button('Open shift'));
    await waitFor(() => expect(refresh).toHaveBeenCalled());
    expect(posts(server, '/api/v1/shifts')[0].body).toEqual({ openingCashMinor: 0 });
  });

  it('opening asks for the shift again; a failed load says so and offers the load again', async () => {
    mainPc();
    const refresh = vi.fn();
    open(billed(), { refresh, current: null, shiftError: 'Cannot reach the local server. Is ovo-server running?' });
    const alert = await screen.findByText(/Your shift could not be loaded/);
    expect(alert.getAttribute('role')).toBe('alert');
    expect(refresh).toHaveBeenCalledTimes(1);
    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('Pay waits while the shift is not known', async () => {
    mainPc();
    open(billed(), { current: null });
    expect((await screen.findByRole('button', { name: 'Pay ₹420.00' })).hasAttribute('disabled')).toBe(true);
  });

  it('credit: the box shows the account and Save credit puts the whole due on it', async () => {
    const server = mainPc({
      'GET /api/v1/customers/c1': () => ({ body: { customer: { name: 'Sneha Iyer', balanceMinor: 150000, creditLimitMinor: 180000, creditEnabled: true } } }),
      'POST /api/v1/bills/b1/payments': () => ({ body: bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, customerName: 'Sneha Iyer', payments: [payment('Customer credit', 42000)] }) }),
    });
    open(billed({ customerId: 'c1' }));
    fireEvent.click(await screen.findByRole('radio', { name: 'Customer credit' }));
    const box = await screen.findByRole('region', { name: 'Credit account' });
    expect(box.textContent).toContain('After this bill₹1,920.00');
    expect(box.textContent).toContain('This is over the credit limit.');
    expect(screen.queryByRole('button', { name: /^Pay / })).toBeNull();
    fireEvent.click(button('Save credit'));
    expect(await screen.findByRole('heading', { name: 'Credit saved' })).toBeTruthy();
    expect(screen.getByText("₹420.00 saved on Sneha Iyer's credit account · table is free")).toBeTruthy();
    expect(posts(server, '/api/v1/bills/b1/payments')[0].body.payments).toEqual([{ methodId: 'pm-credit', amountMinor: 42000 }]);
  });

  it('voiding asks a manager when the user may not void, then reloads and closes', async () => {
    const server = mainPc({
      'POST /api/v1/auth/approvals': () => ({ body: { approvalToken: 'tok-1' } }),
      'POST /api/v1/bills/b1/void': () => ({ status: 204 }),
    });
    const calls = open(billed(), { permissions: ['bills.settle', 'bills.pay_cash'] });
    fireEvent.click(await screen.findByRole('button', { name: 'Void bill' }));
    const dialog = await screen.findByRole('dialog', { name: 'Void bill ST/2026-27/00041' });
    const submit = within(dialog).getByRole('button', { name: 'Void bill' });
    fireEvent.change(within(dialog).getByLabelText(/^Reason/), { target: { value: 'Guest added dessert' } });
    expect(submit.hasAttribute('disabled')).toBe(true);
    fireEvent.change(within(dialog).getByLabelText(/Manager username/), { target: { value: 'vikram' } });
    fireEvent.change(within(dialog).getByLabelText(/Manager PIN/), { target: { value: '24680' } });
    await act(async () => fireEvent.click(submit));
    await waitFor(() => expect(calls.close).toHaveBeenCalled());
    expect(calls.changed).toHaveBeenCalled();
    expect(posts(server, '/api/v1/auth/approvals')[0].body).toMatchObject({ permission: 'bills.void', approverUsername: 'vikram', reason: 'Guest added dessert' });
    expect(posts(server, '/api/v1/bills/b1/void')[0].body).toEqual({ reason: 'Guest added dessert', approvalToken: 'tok-1' });
  });
});

describe('a UPI QR asking more than is due', () => {
  it('whose cancel fails stays said, with the amount it asks and what is due, until a cancel goes through', async () => {
    let stored = upiRequest({ id: 'upi-1', amountMinor: 42000, billDueMinor: 32000 });
    let reachable = false;
    const server = mainPc({
      'GET /api/v1/bills/b1': () => ({ body: bill({ paidMinor: 10000, dueMinor: 32000, payments: [payment('Card', 10000)] }) }),
      'GET /api/v1/bills/b1/upi': () => ({ body: stored }),
      'POST /api/v1/upi/requests/upi-1/cancel': () => {
        if (!reachable) return { status: 502, body: { error: { code: 'MAIN_PC_UNREACHABLE', message: 'Cannot reach the main PC.' } } };
        stored = { ...stored, status: 'cancelled', version: 2 };
        return { body: stored };
      },
      'POST /api/v1/bills/b1/upi': () => {
        stored = upiRequest({ id: 'upi-2', amountMinor: 32000, billDueMinor: 32000 });
        return { body: stored };
      },
    });
    open(billed());
    const warning = await screen.findByText(/^The customer display still asks/);
    expect(warning.textContent).toBe('The customer display still asks ₹420.00 for this bill. It must not be paid: only ₹320.00 is due now.');
    expect(posts(server, '/api/v1/bills/b1/upi')).toHaveLength(0);

    reachable = true;
    await act(async () => fireEvent.click(button('Cancel that QR now')));
    await waitFor(() => expect(screen.queryByText(/^The customer display still asks/)).toBeNull());
    const cancels = posts(server, '/api/v1/upi/requests/upi-1/cancel').map((c) => c.body);
    expect(cancels.length).toBeGreaterThanOrEqual(2);
    expect(new Set(cancels.map((b) => JSON.stringify(b)))).toEqual(new Set([JSON.stringify({ expectedVersion: 1, reason: 'The amount due changed' })]));
    expect(posts(server, '/api/v1/bills/b1/upi')).toHaveLength(1);
  });
});
