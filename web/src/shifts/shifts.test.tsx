import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeServer, type Routes } from '../../test/fakeServer';
import type { ShiftReport } from '../api/contract/shifts';
import { makeSession, SessionContext } from '../api/session';
import { CLOSED_ELSEWHERE, MAYBE_CLOSED } from './CloseShiftDialog';
import { ShiftBar } from './ShiftBar';
import { ShiftProvider } from './ShiftContext';
import { ShiftPill } from './ShiftPill';
import { MINUS, summaryRows } from './summary';

afterEach(() => vi.unstubAllGlobals());

const OPEN = { id: 'shift-1', openedAt: '2026-12-14T03:30:00Z', openingCashMinor: 200000, countedCashMinor: null, differenceMinor: null };

function report(patch: Partial<ShiftReport> = {}, shift: Partial<ShiftReport['shift']> = {}): ShiftReport {
  return {
    shift: { ...OPEN, ...shift },
    cashPaymentsMinor: 150000,
    cashRefundsMinor: 0,
    cashTipsMinor: 0,
    cashInMinor: 0,
    cashOutMinor: 0,
    expectedCashMinor: 350000,
    methods: [],
    ...patch,
  };
}

describe('shift summary lines', () => {
  const labels = (r: ShiftReport) => summaryRows(r).map((row) => row.label);

  it('hides refunds and tips at 0, and the count until the shift is closed', () => {
    expect(labels(report())).toEqual(['Opening cash', 'Cash payments', 'Cash in / out', 'Expected in drawer']);
    expect(labels(report({ cashRefundsMinor: 500, cashTipsMinor: 2000 }, { countedCashMinor: 350000, differenceMinor: 0 }))).toEqual([
      'Opening cash',
      'Cash payments',
      'Cash refunds',
      'Cash tips',
      'Cash in / out',
      'Expected in drawer',
      'Counted',
      'Difference',
    ]);
  });

  it.each([
    ['short', -2550, 'short', `${MINUS}₹25.50`],
    ['even', 0, 'even', '₹0.00'],
    ['absent', undefined, 'even', '₹0.00'],
  ])('a %s difference', (_name, differenceMinor, tone, text) => {
    const closed = report({}, { countedCashMinor: 347450, differenceMinor: differenceMinor as number });
    const row = summaryRows(closed).find((r) => r.label === 'Difference')!;
    expect(row.tone).toBe(tone);
    expect(row.value).toBe(text);
  });

  it('reads absent tips as nothing, never NaN', () => {
    const { cashTipsMinor: _gone, ...withoutTips } = report({ cashInMinor: 50000, cashOutMinor: 12000 });
    const rows = summaryRows(withoutTips as ShiftReport);
    expect(rows.map((r) => r.value).join(' ')).not.toMatch(/NaN/);
    expect(rows.find((r) => r.label === 'Cash in / out')!.value).toBe(`+₹500.00 / ${MINUS}₹120.00`);
  });
});

const CASHIER = ['bills.settle', 'cash.drawer'];

function mount(permissions: string[], routes: Routes) {
  const server = fakeServer(routes);
  const session = makeSession({ id: 'u-cashier', username: 'priya', fullName: 'Priya Nair', roleName: 'Cashier', permissions }, () => undefined);
  const done = vi.fn();
  render(
    <SessionContext.Provider value={session}>
      <ShiftProvider>
        <ShiftBar onDone={done} />
        <ShiftPill />
      </ShiftProvider>
    </SessionContext.Provider>,
  );
  return { server, done };
}

describe('shift bar', () => {
  it('opens a shift with an empty field as 0, then shows the drawer buttons and the pill', async () => {
    let shift: typeof OPEN | null = null;
    const { server, done } = mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift } }),
      'POST /api/v1/shifts': () => {
        shift = OPEN;
        return { body: { shift } };
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Open shift' }));
    expect(screen.queryByRole('status')).toBeNull();
    const dialog = screen.getByRole('dialog', { name: 'Open shift' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Open shift' }));
    await screen.findByRole('button', { name: 'Cash in' });
    expect(server.calls.find((c) => c.method === 'POST')!.body).toEqual({ openingCashMinor: 0 });
    expect(screen.getByRole('button', { name: 'Cash out' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toMatch(/^Shift open · \d\d:\d\d/);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('without the drawer right shows only Close shift', async () => {
    mount(['bills.settle'], { 'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }) });
    await screen.findByRole('button', { name: 'Close shift' });
    expect(screen.queryByRole('button', { name: 'Cash in' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cash out' })).toBeNull();
  });

  it('loads nothing for a user who does not settle bills', async () => {
    const { server } = mount(['orders.create'], { 'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }) });
    await act(() => Promise.resolve());
    expect(server.calls).toHaveLength(0);
    expect(screen.queryByRole('group', { name: 'Shift' })).toBeNull();
  });

  it('shows a failed load with a way to try again', async () => {
    let fail = true;
    mount(CASHIER, {
      'GET /api/v1/shifts/current': () => (fail ? { status: 0 } : { body: { shift: null } }),
    });
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Cannot reach the local server');
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByRole('button', { name: 'Open shift' });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('records cash only with an amount above 0 and a reason, and shows a refusal in the dialog', async () => {
    const { server } = mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }),
      'GET /api/v1/shifts/shift-1': () => ({ body: report() }),
      'POST /api/v1/shifts/shift-1/cash': (body) =>
        (body as { amountMinor: number }).amountMinor > 100000 ? envelope(409, 'DRAWER_SHORT', 'Not that much in the drawer.') : { status: 204 },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Cash out' }));
    const dialog = screen.getByRole('dialog', { name: 'Cash out' });
    const record = within(dialog).getByRole('button', { name: 'Record' }) as HTMLButtonElement;
    const amount = within(dialog).getByLabelText(/Amount/);
    expect(within(dialog).getByLabelText(/Reason/).getAttribute('placeholder')).toBe('e.g. vegetables');
    fireEvent.change(within(dialog).getByLabelText(/Reason/), { target: { value: '   ' } });
    expect(record.disabled).toBe(true);

    fireEvent.change(within(dialog).getByLabelText(/Reason/), { target: { value: 'Vegetables' } });
    for (const typed of ['', '0', '0.00', 'abc']) {
      fireEvent.change(amount, { target: { value: typed } });
      fireEvent.click(record);
      expect(within(dialog).getByRole('alert').textContent).toBe('Enter an amount.');
    }
    expect(server.calls.filter((c) => c.method === 'POST')).toHaveLength(0);

    fireEvent.change(amount, { target: { value: '5,000' } });
    fireEvent.click(record);
    expect((await within(dialog).findByText('Not that much in the drawer.')).getAttribute('role')).toBe('alert');
    expect((amount as HTMLInputElement).value).toBe('5,000');

    fireEvent.change(amount, { target: { value: '120' } });
    fireEvent.click(record);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(server.calls.at(-1)!.body).toEqual({ kind: 'out', amountMinor: 12000, reason: 'Vegetables' });
  });

  it('closes the shift with the counted cash, shows the difference, and turns to Open shift after Done', async () => {
    let shift: typeof OPEN | null = OPEN;
    const closed = report({}, { countedCashMinor: 347450, differenceMinor: -2550 });
    const { server } = mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift } }),
      'GET /api/v1/shifts/shift-1': () => ({ body: report() }),
      'POST /api/v1/shifts/shift-1/close': () => {
        shift = null;
        return { body: closed };
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Close shift' }));
    const dialog = screen.getByRole('dialog', { name: 'Close shift' });
    await within(dialog).findByText('Expected in drawer');
    expect(within(dialog).queryByText('Difference')).toBeNull();
    const submit = within(dialog).getByRole('button', { name: 'Close shift' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);

    const counted = within(dialog).getByLabelText(/Cash counted/);
    fireEvent.change(counted, { target: { value: '12.345' } });
    fireEvent.click(submit);
    expect(within(dialog).getByRole('alert').textContent).toBe('Enter the cash you counted.');

    fireEvent.change(counted, { target: { value: '3474.50' } });
    fireEvent.change(within(dialog).getByLabelText('Notes'), { target: { value: 'Short by a note' } });
    fireEvent.click(submit);
    const done = await screen.findByRole('dialog', { name: 'Shift closed' });
    expect(server.calls.at(-1)!.body).toEqual({ countedCashMinor: 347450, notes: 'Short by a note' });
    expect(within(done).getByText('Difference').closest('.shift-summary__row')!.className).toContain('--short');
    expect(within(done).getByRole('button', { name: 'Print' })).toBeTruthy();
    expect(screen.getByRole('status')).toBeTruthy();

    fireEvent.click(within(done).getByRole('button', { name: 'Done' }));
    await screen.findByRole('button', { name: 'Open shift' });
    expect(screen.queryByRole('status')).toBeNull();
  });

  it.each([
    ['its answer was lost', () => envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.')],
    ['the main PC says it is closed', () => envelope(409, 'SHIFT_CLOSED', 'This shift is closed.')],
  ])('a shift another station closed first says so when %s', async (_name, closeAnswer) => {
    let closedThere = false;
    mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }),
      'GET /api/v1/shifts/shift-1': () => ({ body: closedThere ? report({}, { countedCashMinor: 400000, differenceMinor: 50000 }) : report() }),
      'POST /api/v1/shifts/shift-1/close': () => {
        closedThere = true;
        return closeAnswer();
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Close shift' }));
    const dialog = screen.getByRole('dialog', { name: 'Close shift' });
    fireEvent.change(within(dialog).getByLabelText(/Cash counted/), { target: { value: '3500' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close shift' }));
    expect(await screen.findByText(CLOSED_ELSEWHERE)).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Shift closed' })).toBeTruthy();
  });

  it('a close whose answer and read-back were lost, pressed again: the shift closed with the count typed here is this close, not one made elsewhere', async () => {
    let closed = false;
    let readsLost = 1;
    const { server } = mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }),
      'GET /api/v1/shifts/shift-1': () => {
        if (!closed) return { body: report() };
        return readsLost-- > 0 ? envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.') : { body: report({}, { countedCashMinor: 350000, differenceMinor: 0 }) };
      },
      'POST /api/v1/shifts/shift-1/close': () => {
        if (closed) return envelope(409, 'SHIFT_CLOSED', 'This shift is closed.');
        closed = true;
        return envelope(502, 'MAIN_PC_UNREACHABLE', 'Cannot reach the main PC.');
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Close shift' }));
    const dialog = screen.getByRole('dialog', { name: 'Close shift' });
    await within(dialog).findByText('Expected in drawer');
    fireEvent.change(within(dialog).getByLabelText(/Cash counted/), { target: { value: '3500' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close shift' }));
    await within(dialog).findByText(MAYBE_CLOSED);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close shift' }));
    const done = await screen.findByRole('dialog', { name: 'Shift closed' });
    expect(within(done).queryByText(CLOSED_ELSEWHERE)).toBeNull();
    expect(server.calls.filter((c) => c.method === 'POST').map((c) => c.body)).toEqual([
      { countedCashMinor: 350000, notes: '' },
      { countedCashMinor: 350000, notes: '' },
    ]);
  });

  it('keeps the shift open when closing is refused or the dialog is left', async () => {
    const { server } = mount(CASHIER, {
      'GET /api/v1/shifts/current': () => ({ body: { shift: OPEN } }),
      'GET /api/v1/shifts/shift-1': () => envelope(500, 'HTTP_ERROR', 'The report is not ready.'),
      'POST /api/v1/shifts/shift-1/close': () => envelope(409, 'SHIFT_CLOSED', 'This shift is closed.'),
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Close shift' }));
    const dialog = screen.getByRole('dialog', { name: 'Close shift' });
    await within(dialog).findByText('The report is not ready.');
    fireEvent.change(within(dialog).getByLabelText(/Cash counted/), { target: { value: '100' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close shift' }));
    await within(dialog).findByText('This shift is closed.');
    expect(screen.getByRole('dialog', { name: 'Close shift' })).toBeTruthy();

    const loads = server.calls.filter((c) => c.path === '/api/v1/shifts/current').length;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Keep shift open' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(() => Promise.resolve());
    expect(server.calls.filter((c) => c.path === '/api/v1/shifts/current')).toHaveLength(loads);
  });
});
