import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeServer } from '../../test/fakeServer';
import type { DeliveryReport, ListReport, PosSummary } from '../api/contract';
import { pricingLine } from './DeliveryReports';
import { PosReport } from './PosReport';
import { summaryTables, totalsRow } from './summaryTables';

const MONTH = 'from=2026-12-01&to=2026-12-14';

const summary = (over: Partial<PosSummary> = {}): PosSummary => ({
  days: [
    { businessDate: '2026-12-13', bills: 5, guests: 12, grossMinor: 432500, discountMinor: 10000, taxableMinor: 422500, gstMinor: 21126, totalMinor: 443600, refundsMinor: 0 },
    { businessDate: '2026-12-14', bills: 4, guests: 12, grossMinor: 406500, discountMinor: 0, taxableMinor: 406500, gstMinor: 20326, totalMinor: 426900, refundsMinor: 0 },
  ],
  items: [{ itemName: 'Hyderabadi Chicken Biryani', variantName: 'Full', categoryName: 'Biryani & Rice', quantity: 5, amountMinor: 160000 }],
  categories: [],
  hours: [
    { name: '12:00–13:00', count: 3, amountMinor: 200000 },
    { name: '20:00–21:00', count: 6, amountMinor: 670500 },
  ],
  orderTypes: [{ name: 'dine_in', count: 9, amountMinor: 870500 }],
  priceTypes: [{ name: 'Standard', count: 9, amountMinor: 870500 }],
  cashiers: [],
  waiters: [],
  payments: [],
  cancellations: [],
  discounts: [],
  voids: [],
  gst: [],
  ...over,
});

const delivery = (orders: number): DeliveryReport => ({
  totals: { orders, chargedMinor: 26000, discountMinor: 1000, handSetOrders: 2, averageDistanceM: 999.6, longestDistanceM: 7800, byDistanceOrders: 4, flatOrders: 0, counterOrders: 3, ruleMinor: 16800, handSetDifferenceMinor: -1800 },
  byDay: [],
  byBand: [],
  byMethod: [{ method: 'per_km', orders: 1, chargedMinor: 6000 }],
  changes: [{ businessDate: '2026-12-13', orderNumber: 998, fromMinor: 0, toMinor: 5000, by: 'Priya Nair', approvedBy: null, via: 'switch', reason: 'Switched from takeaway' }],
});

const listReport = (rows: ListReport['rows']): ListReport => ({
  title: 'Overall 1',
  subtitle: '2024-02-01 to 2024-02-29 · Arjun Das',
  columns: [
    { key: 'date', label: 'Date', kind: 'text' },
    { key: 'total', label: 'Total', kind: 'money' },
    { key: 'rating', label: 'Rating', kind: 'rating' },
  ],
  rows,
  totals: { date: 'Total', total: 91000 },
  note: 'Shown by business date.',
});

const shell = (answers: { path: string | null }) => {
  const invoke = vi.fn(async (command: string, _args?: unknown) => (command === 'dialog.save' ? answers.path : null));
  (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__ = { invoke };
  return invoke;
};

describe('PosReport', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 14, 13, 0));
  });
  afterEach(() => {
    vi.useRealTimers();
    delete (globalThis as { __VENDARO_SHELL__?: unknown }).__VENDARO_SHELL__;
  });

  it('shows the month’s summary with its cards, tabs and totals, and saves the chosen tab through the save dialog', async () => {
    fakeServer({
      'GET /api/v1/reports/pos/waiters': () => ({ body: [] }),
      [`GET /api/v1/reports/pos?${MONTH}`]: () => ({ body: summary() }),
      [`GET /api/v1/delivery-fee/reports?${MONTH}`]: () => ({ body: delivery(7) }),
    });
    render(<PosReport />);
    expect(await screen.findByText('2026-12-01 to 2026-12-14 · all staff')).toBeTruthy();
    const card = (name: string) => within(screen.getByRole('group', { name })).getAllByText(/./).at(-1)!.textContent;
    expect([card('Bills'), card('Net sales (excl. GST)'), card('GST collected'), card('Bill totals')]).toEqual(['9', '₹8,290.00', '₹414.52', '₹8,705.00']);
    expect(screen.getByRole('tab', { name: 'Daily sales' }).getAttribute('aria-selected')).toBe('true');
    const days = screen.getByRole('region', { name: 'Daily sales' });
    expect(within(days).getAllByRole('row').at(-1)!.textContent).toBe('Total₹8,390.00₹100.00₹8,290.00₹414.52₹8,705.00₹0.00');

    fireEvent.click(screen.getByRole('tab', { name: 'Hours & order types' }));
    expect(within(screen.getByRole('region', { name: 'Sales by order type' })).getByText('dine in')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Sales by customer type' })).toBeNull();
    // The delivery section reads its own report: distances rounded before the unit is chosen.
    expect(within(screen.getByRole('group', { name: 'Average distance' })).getByText('1 km')).toBeTruthy();

    const answers = { path: null as string | null };
    const invoke = shell(answers);
    const exportSummary = within(screen.getByRole('region', { name: 'Sales summary' })).getByRole('button', { name: 'Export CSV' });
    fireEvent.click(exportSummary);
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(1));
    expect(invoke.mock.calls[0][1]).toEqual({
      options: { defaultPath: 'Tavolen Hours-order-types 2026-12-01 to 2026-12-14.csv', title: 'Save report', filters: [{ name: 'CSV (Excel)', extensions: ['csv'] }] },
    });
    expect(screen.queryByRole('status')).toBeNull();

    answers.path = '/home/till/hours.csv';
    fireEvent.click(exportSummary);
    expect(await screen.findByText('Saved /home/till/hours.csv')).toBeTruthy();
    const saved = invoke.mock.calls.find(([command]) => command === 'save_csv_file')![1] as { path: string; contents: string };
    expect(saved.path).toBe('/home/till/hours.csv');
    expect(saved.contents).toBe(
      '\uFEFFSales by hour\r\nHour,Bills,Total\r\n12:00–13:00,3,2000.00\r\n20:00–21:00,6,6705.00\r\n\r\nSales by order type\r\nOrder type,Bills,Total\r\ndine in,9,8705.00\r\n',
    );
  });

  it('opens list reports for the range and the chosen waiter, refuses an inverted range, and returns to the catalogue', async () => {
    const server = fakeServer({
      'GET /api/v1/reports/pos/waiters': () => ({ body: [{ id: 'u-waiter', name: 'Arjun Das', roleName: 'Waiter' }, { id: 'u-owner', name: 'Anita Rao' }] }),
      [`GET /api/v1/reports/pos?${MONTH}`]: () => ({ body: summary() }),
      'GET /api/v1/reports/pos?from=2026-12-20&to=2026-12-14': () => envelope(422, 'VALIDATION_FAILED', 'The range is empty.'),
      'GET /api/v1/reports/pos?from=2024-02-01&to=2024-02-29': () => ({ body: summary() }),
      [`GET /api/v1/delivery-fee/reports?${MONTH}`]: () => ({ body: delivery(7) }),
      'GET /api/v1/delivery-fee/reports?from=2024-02-01&to=2024-02-29': () => ({ body: delivery(0) }),
      'GET /api/v1/reports/pos/list/overall-summary?from=2024-02-01&to=2024-02-29&waiterId=u-waiter': () => ({ body: listReport([{ date: '2024-02-03', total: 91000, rating: 7 }]) }),
      'GET /api/v1/reports/pos/list/nc-items?from=2024-02-01&to=2024-02-29&waiterId=u-waiter': () => ({ body: { ...listReport([]), title: 'Non-Chargeable KOT 2' } }),
    });
    render(<PosReport />);
    const select = await screen.findByRole('combobox', { name: 'Waiter' });
    await screen.findByRole('option', { name: 'Arjun Das · Waiter' });
    expect(screen.getByRole('option', { name: 'Anita Rao' })).toBeTruthy();
    expect(screen.getByText('Choose a waiter to see only the orders they took.')).toBeTruthy();
    await screen.findByRole('group', { name: 'Delivery orders' });

    // From after To: the summary is still asked for, the list reports refuse, the delivery report keeps what it showed.
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-12-20' } });
    expect((await screen.findByRole('alert')).textContent).toBe('The range is empty.');
    fireEvent.click(screen.getByRole('button', { name: 'View Report Overall' }));
    expect(screen.getByRole('alert').textContent).toBe('The From date is after the To date.');
    expect(server.paths().some((p) => p.includes('/list/') || p.includes('from=2026-12-20&to=2026-12-14') && p.includes('delivery'))).toBe(false);
    expect(within(screen.getByRole('group', { name: 'Delivery orders' })).getByText('7')).toBeTruthy();

    fireEvent.change(select, { target: { value: 'u-waiter' } });
    expect(screen.getByText('The reports below show only orders taken by Arjun Das.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Month'), { target: { value: '2024-02' } });
    fireEvent.click(screen.getByRole('button', { name: 'View Report' }));
    const heading = await screen.findByRole('heading', { name: 'Overall 1' });
    const view = heading.closest('.pos-report')! as HTMLElement;
    expect(within(view).getByText('1 row')).toBeTruthy();
    const cells = within(view).getAllByRole('cell').map((c) => c.textContent);
    expect(cells).toEqual(['2024-02-03', '₹910.00', '★★★★★', 'Total', '₹910.00', '']);
    expect(within(view).getByText('Shown by business date.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Sales summary' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'All reports' }));
    expect((screen.getByLabelText('From') as HTMLInputElement).value).toBe('2024-02-01');
    expect((screen.getByLabelText('To') as HTMLInputElement).value).toBe('2024-02-29');
    fireEvent.click(screen.getByRole('button', { name: 'View Report Non-Chargeable KOT 2' }));
    expect(await screen.findByText('Nothing in this period.')).toBeTruthy();
    expect(screen.getByText('0 rows')).toBeTruthy();
  });

  it('keeps the summary it showed when a reload fails', async () => {
    fakeServer({
      'GET /api/v1/reports/pos/waiters': () => ({ body: { not: 'a list' } }),
      [`GET /api/v1/reports/pos?${MONTH}`]: () => ({ body: summary() }),
      'GET /api/v1/reports/pos?from=2026-12-14&to=2026-12-14': () => envelope(503, 'MAIN_PC_BUSY', 'The main PC is busy. Try again.'),
      'GET /api/v1/delivery-fee/reports?from=2026-12-14&to=2026-12-14': () => envelope(503, 'MAIN_PC_BUSY', 'Delivery figures are not ready.'),
      [`GET /api/v1/delivery-fee/reports?${MONTH}`]: () => ({ body: delivery(7) }),
    });
    render(<PosReport />);
    await screen.findByRole('group', { name: 'Bills' });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['All waiters']);
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    const alerts = await screen.findAllByRole('alert');
    await vi.waitFor(() => expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual(['The main PC is busy. Try again.', 'Delivery figures are not ready.']));
    expect(alerts.length).toBeGreaterThan(0);
    expect(within(screen.getByRole('group', { name: 'Bills' })).getByText('9')).toBeTruthy();
    expect(within(screen.getByRole('group', { name: 'Delivery orders' })).getByText('7')).toBeTruthy();
  });

  it('drops a delivery report that answers after the range moved on', async () => {
    let answerOld: (value: { body: DeliveryReport }) => void = () => undefined;
    fakeServer({
      'GET /api/v1/reports/pos/waiters': () => ({ body: [] }),
      [`GET /api/v1/reports/pos?${MONTH}`]: () => ({ body: summary() }),
      'GET /api/v1/reports/pos?from=2026-12-14&to=2026-12-14': () => ({ body: summary() }),
      [`GET /api/v1/delivery-fee/reports?${MONTH}`]: () => new Promise((resolve) => (answerOld = resolve)),
      'GET /api/v1/delivery-fee/reports?from=2026-12-14&to=2026-12-14': () => ({ body: delivery(1) }),
    });
    render(<PosReport />);
    await screen.findByRole('group', { name: 'Bills' });
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    await screen.findByRole('group', { name: 'Delivery orders' });
    await act(async () => answerOld({ body: delivery(7) }));
    expect(within(screen.getByRole('group', { name: 'Delivery orders' })).getByText('1')).toBeTruthy();
  });
});

describe('summary tables and the delivery line', () => {
  it('adds a totals row only to tables of two rows or more with a money column', () => {
    const s = summary({ cashiers: [{ name: 'Priya Nair', count: 4, amountMinor: 1000 }] });
    const [cashiers] = summaryTables('staff', s);
    expect(totalsRow(cashiers)).toBeNull();
    const counts = { title: 'Counts', rows: [{ n: 1 }, { n: 2 }], columns: [{ label: 'N', value: (r: { n: number }) => r.n }] };
    expect(totalsRow(counts)).toBeNull();
    const [gst] = summaryTables('gst', summary({ gst: [1, 2].map((i) => ({ businessDate: `2026-12-1${i}`, rateBp: 250, invoices: i, taxableMinor: 1000, cgstMinor: 13, sgstMinor: 12 })) }));
    expect(totalsRow(gst)).toEqual(['Total', '', '', 2000, 26, 24, 50]);
    expect(gst.columns[1].value(gst.rows[0])).toBe('2.50%');
  });

  it('offers the customer-type table only when a price type other than Standard sold', () => {
    const titles = (s: PosSummary) => summaryTables('time', s).map((t) => t.title);
    expect(titles(summary())).toEqual(['Sales by hour', 'Sales by order type']);
    expect(titles(summary({ priceTypes: undefined }))).toEqual(['Sales by hour', 'Sales by order type']);
    expect(titles(summary({ priceTypes: [{ name: 'Corporate', count: 1, amountMinor: 5 }] }))).toContain('Sales by customer type');
  });

  it.each([
    [-1800, '; hand-set charges made the total ₹18.00 less than the rule.'],
    [2500, '; hand-set charges made the total ₹25.00 more than the rule.'],
    [0, 'For the orders priced by distance the rule gave ₹168.00.'],
  ])('a hand-set difference of %d ends the line with %j', (difference, end) => {
    const line = pricingLine({ ...delivery(7).totals, handSetDifferenceMinor: difference });
    expect(line.startsWith('4 priced by road distance, 0 by the flat charge, 3 made at the counter. For the orders priced by distance the rule gave ₹168.00')).toBe(true);
    expect(line.endsWith(end)).toBe(true);
  });
});
