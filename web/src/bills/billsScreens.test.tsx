import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bill, BillSummary } from '../api/contract/bills';
import { bill, billSummary, checkoutWrapper } from '../../test/billFixtures';
import { fakeFetch, type FakeCall } from '../../test/orderFixtures';
import { keptPayment } from '../../test/owedFixtures';
import { loadOwed } from '../owed/record';
import { forgetChoice } from '../printing/chain';
import { formatMoney } from '../ui/money';
import { BillsPage } from './BillsPage';
import { BillsPanel } from './BillsPanel';
import { BillView } from './BillView';

type Reply = { status?: number; body?: unknown };
const NO_PRINTER = { status: 409, body: { error: { code: 'BILL_PRINTER_NOT_SET', message: 'No bill printer is chosen.' } } };
const MAIN_PC_PRINTS = { body: { billPrinter: { mode: 'main', printerName: '', printerKind: 'escpos' }, printingAvailable: true } };

/** A station whose bills list answers `list(query)` and whose other routes come from `routes`. */
function station(list: (query: URLSearchParams) => BillSummary[] | Reply, routes: Record<string, (call: FakeCall) => Reply> = {}) {
  return fakeFetch((call) => {
    const [path, query = ''] = call.path.split('?');
    if (call.method === 'GET' && path === '/api/v1/bills') {
      const answer = list(new URLSearchParams(query));
      return Array.isArray(answer) ? { body: answer } : answer;
    }
    const route = routes[`${call.method} ${path}`] ?? (/^\/api\/v1\/bills\/[^/]+$/.test(path) ? routes[`${call.method} /api/v1/bills/:id`] : undefined);
    return route ? route(call) : { status: 404, body: { error: { code: 'NOT_FOUND', message: `nothing at ${call.path}` } } };
  });
}
const listQueries = (calls: FakeCall[]) => calls.filter((c) => c.path.startsWith('/api/v1/bills?') || c.path === '/api/v1/bills').map((c) => c.path.replace('/api/v1/bills', ''));

beforeEach(() => forgetChoice());
afterEach(() => {
  vi.useRealTimers();
  forgetChoice();
});

describe('BillsPanel', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it('at 01:00 in India asks for the local day; a search drops the day and clearing brings it back; the count leaves out void and unpaid', async () => {
    process.env.TZ = 'Asia/Kolkata';
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-14T19:30:00Z'));
    const day = [
      billSummary({ id: 'p', status: 'paid', totalMinor: 42000 }),
      billSummary({ id: 'r', status: 'partially_refunded', totalMinor: 30000, refundedMinor: 5000, tableName: null, orderType: 'dine_in', billNo: null }),
      billSummary({ id: 'u', status: 'unpaid', totalMinor: 10000 }),
      billSummary({ id: 'v', status: 'void', totalMinor: 99900, cancelled: true }),
    ];
    const server = station((query) => (query.has('search') ? [day[0]] : day));
    render(<BillsPanel refreshKey={0} />, { wrapper: checkoutWrapper([]) });

    expect((screen.getByLabelText('Date') as HTMLInputElement).value).toBe('2026-12-15');
    await screen.findByText('4 bills ·', { exact: false });
    expect(screen.getByRole('status').querySelector('strong')?.textContent).toBe(formatMoney(67000));
    expect(screen.getByText('Cancelled')).toBeTruthy();
    expect(screen.getByText('#41 · dine-in')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Search bills'), { target: { value: 'x&date=2020-01-01' } });
    await screen.findByText('1 bill ·', { exact: false });
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    await screen.findByText('4 bills ·', { exact: false });
    expect(listQueries(server.calls)).toEqual(['?date=2026-12-15', '?search=x%26date%3D2020-01-01', '?date=2026-12-15']);
  });

  it('a failed reload shows the message and keeps the last list; a row opens its bill', async () => {
    let failing = false;
    station(() => (failing ? { status: 500, body: { error: { code: 'DOWN', message: 'The main PC is not answering.' } } } : [billSummary()]), {
      'GET /api/v1/bills/b1': () => ({ body: bill({ status: 'paid', paidMinor: 42000, dueMinor: 0 }) }),
    });
    const view = render(<BillsPanel refreshKey={0} />, { wrapper: checkoutWrapper([]) });
    await screen.findByText('ST/2026-27/00041');
    failing = true;
    view.rerender(<BillsPanel refreshKey={1} />);
    expect(await screen.findByText('The main PC is not answering.')).toBeTruthy();
    fireEvent.click(screen.getByText('ST/2026-27/00041'));
    expect(await screen.findByRole('dialog', { name: 'Bill No. 12 · ST/2026-27/00041' })).toBeTruthy();
  });
});

describe('BillsPage', () => {
  const many = (n: number, fields: (i: number) => Partial<BillSummary> = () => ({})) =>
    Array.from({ length: n }, (_, i) => billSummary({ id: `b${i + 1}`, invoiceNumber: `INV-${i + 1}`, ...fields(i) }));
  const fullBills = (call: FakeCall): Reply => {
    const id = call.path.split('/').pop()!;
    return { body: bill({ id, invoiceNumber: `INV-${id.slice(1)}`, status: id === 'b2' ? 'void' : 'paid', customerName: `Guest ${id}` }) };
  };

  it('a list that shrinks while page 3 is shown shows its last page, counting Sr No across pages', async () => {
    let size = 25;
    station(() => many(size), { 'GET /api/v1/bills/:id': fullBills });
    const view = render(<BillsPage refreshKey={0} />, { wrapper: checkoutWrapper([]) });
    await screen.findByText('25 bills');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByText('INV-21')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Next' }).hasAttribute('disabled')).toBe(true);
    size = 12;
    view.rerender(<BillsPage refreshKey={1} />);
    await screen.findByText('12 bills');
    expect(document.querySelector('[aria-current="page"]')?.textContent).toBe('2');
    const first = screen.getByText('INV-11').closest('tr')!;
    expect(within(first).getAllByRole('cell')[1].textContent).toBe('11');
  });

  it('a selection outlives a search; GRAND TOTAL counts the selected bills of the list that are not void, unpaid ones included', async () => {
    const all = many(4, (i) => ({ status: (['paid', 'void', 'unpaid', 'paid'] as const)[i], totalMinor: 1000 * (i + 1) }));
    station((query) => (query.get('search') ? all.slice(1, 3) : all));
    render(<BillsPage refreshKey={0} />, { wrapper: checkoutWrapper([]) });
    await screen.findByText('4 bills');
    expect(screen.getByText('GRAND TOTAL :').textContent).toContain('—');
    fireEvent.click(screen.getByLabelText('Select All'));
    expect(screen.getByText('GRAND TOTAL :').textContent).toContain(formatMoney(1000 + 3000 + 4000));
    fireEvent.change(screen.getByLabelText('Search bills'), { target: { value: 'INV' } });
    await screen.findByText('2 bills');
    expect((screen.getByLabelText('Select All') as HTMLInputElement).checked).toBe(true);
    expect(screen.getByText('GRAND TOTAL :').textContent).toContain(formatMoney(3000));
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    await screen.findByText('4 bills');
    expect(screen.getByText('GRAND TOTAL :').textContent).toContain(formatMoney(8000));
  });

  it('"Print the bill again": off for a void bill; with no bill printer anywhere the bill view opens instead', async () => {
    const server = station(() => many(3), {
      'GET /api/v1/bills/:id': fullBills,
      'GET /kesta/settings': () => MAIN_PC_PRINTS,
      'POST /api/v1/bills/b1/print': () => NO_PRINTER,
    });
    render(<BillsPage refreshKey={0} />, { wrapper: checkoutWrapper(['bills.reprint']) });
    const again = await screen.findByRole('button', { name: 'Print the bill again' });
    fireEvent.click(await screen.findByText('INV-2'));
    await screen.findByText('Guest b2');
    expect(again.hasAttribute('disabled')).toBe(true);
    fireEvent.click(screen.getByText('INV-1'));
    expect(await screen.findByText('Paneer Tikka')).toBeTruthy();
    await waitFor(() => expect(again.hasAttribute('disabled')).toBe(false));
    await act(async () => fireEvent.click(again));
    expect(await screen.findByRole('dialog', { name: 'Bill No. 12 · INV-1' })).toBeTruthy();
    expect(server.calls.find((c) => c.path === '/api/v1/bills/b1/print')?.body).toEqual({ reprint: true });
  });
});

describe('BillView', () => {
  const paid = (fields: Partial<Bill> = {}) => bill({ status: 'paid', paidMinor: 42000, dueMinor: 0, ...fields });
  const buttons = () => screen.queryAllByRole('button').map((b) => b.textContent?.trim()).filter((t) => t && t !== '✕');

  it.each([
    ['unpaid, cashier', bill(), ['bills.settle', 'bills.reprint'], ['Pay now', 'Reprint', 'Tip', 'Feedback']],
    ['paid, refund right only', paid(), ['bills.refund'], ['Refund', 'Feedback']],
    ['nothing left to refund', paid({ status: 'refunded', refundedMinor: 42000 }), ['bills.settle', 'bills.refund'], ['Tip', 'Feedback']],
    ['void', bill({ status: 'void', voidReason: 'Wrong table' }), ['bills.settle', 'bills.reprint', 'bills.refund'], []],
  ])('actions of a bill: %s', async (_name, shown, permissions, expected) => {
    station(() => [], { 'GET /api/v1/bills/b1': () => ({ body: shown }) });
    render(<BillView billId="b1" onClose={() => undefined} onChanged={() => undefined} />, { wrapper: checkoutWrapper(permissions) });
    await screen.findByText('TAX INVOICE', { exact: false });
    expect(buttons()).toEqual(expected);
  });

  it('a paid bill that another person’s kept payment holds here: a manager ends the hold from the bill, nothing sent', async () => {
    const server = station(() => [], { 'GET /api/v1/bills/b1': () => ({ body: paid() }) });
    const kept = keptPayment('req-1', { state: 'sending', tries: 0 });
    server.owed.entries.push(kept);
    await loadOwed();
    render(<BillView billId="b1" onClose={() => undefined} onChanged={() => undefined} />, { wrapper: checkoutWrapper(['bills.refund']) });
    fireEvent.click(await screen.findByRole('button', { name: 'End this hold' }));
    const dialog = await screen.findByRole('dialog', { name: 'End this hold' });
    await within(dialog).findByRole('table');
    expect(dialog.textContent).toContain('If its money is not among the payments above, give it back: this bill takes no more payments.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'End this hold' }));
    await waitFor(() => expect(server.owed.entries).toMatchObject([{ id: kept.id, kind: 'ended' }]));
    expect(server.writes()).toEqual([]);
  });

  it('Reprint with no bill printer: the main PC counts it and the page prints the duplicate; on a printer it says so', async () => {
    const print = vi.fn();
    vi.stubGlobal('print', print);
    const onChanged = vi.fn();
    let printer: Reply = NO_PRINTER;
    const server = station(() => [], {
      'GET /api/v1/bills/b1': () => ({ body: paid() }),
      'GET /kesta/settings': () => MAIN_PC_PRINTS,
      'POST /api/v1/bills/b1/print': () => printer,
      'POST /api/v1/bills/b1/reprint': () => ({ body: paid({ reprintCount: 1 }) }),
    });
    render(<BillView billId="b1" onClose={() => undefined} onChanged={onChanged} />, { wrapper: checkoutWrapper(['bills.reprint']) });
    const reprint = await screen.findByRole('button', { name: 'Reprint' });
    await act(async () => fireEvent.click(reprint));
    expect(await screen.findByText('Reprinted 1×')).toBeTruthy();
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    expect(document.querySelector('.print-area')?.textContent).toContain('(DUPLICATE)');
    expect(onChanged).toHaveBeenCalled();

    printer = { status: 204 };
    await act(async () => fireEvent.click(reprint));
    expect(await screen.findByText('Bill sent to the printer.')).toBeTruthy();
    expect(server.calls.filter((c) => c.path === '/api/v1/bills/b1/reprint')).toHaveLength(1);
  });
});
