import { describe, expect, it } from 'vitest';
import type { ListReport } from '../api/contract';
import { distanceText, gstRateText, listCell, listCsv, listFileName, listTotalCell, monthRange, stars, summaryFileName, tablesCsv } from './format';

describe('range and figure formats', () => {
  it.each<[string, { from: string; to: string } | null]>([
    ['2024-02', { from: '2024-02-01', to: '2024-02-29' }],
    ['2023-02', { from: '2023-02-01', to: '2023-02-28' }],
    ['2026-04', { from: '2026-04-01', to: '2026-04-30' }],
    ['2026-12', { from: '2026-12-01', to: '2026-12-31' }],
    ['', null],
    ['2026-13', null],
  ])('month %j gives %j', (month, range) => {
    expect(monthRange(month)).toEqual(range);
  });

  it.each([
    [500, '5%'],
    [1800, '18%'],
    [250, '2.50%'],
    [1250, '12.50%'],
    [0, '0%'],
  ])('a GST rate of %d bp reads %s', (bp, text) => {
    expect(gstRateText(bp)).toBe(text);
  });

  it.each<[number | null | undefined, string]>([
    [null, '—'],
    [undefined, '—'],
    [0, '0 m'],
    [950, '950 m'],
    [999.4, '999 m'],
    [999.6, '1 km'],
    [2000, '2 km'],
    [2340, '2.3 km'],
    [3622.5, '3.6 km'],
    [1960, '2 km'],
    [12_049, '12 km'],
  ])('a distance of %j metres reads %s', (metres, text) => {
    expect(distanceText(metres)).toBe(text);
  });

  it.each([
    [0, '☆☆☆☆☆'],
    [3, '★★★☆☆'],
    [5, '★★★★★'],
    [7, '★★★★★'],
    [-2, '☆☆☆☆☆'],
    [2.6, '★★★☆☆'],
    [Number.NaN, '☆☆☆☆☆'],
    [Number.POSITIVE_INFINITY, '☆☆☆☆☆'],
  ])('a rating of %d draws %s without throwing', (rating, text) => {
    expect(stars(rating)).toBe(text);
  });
});

describe('list report cells', () => {
  it.each<[Parameters<typeof listCell>[0], string, string]>([
    [12345, 'money', '₹123.45'],
    [null, 'money', ''],
    ['', 'money', ''],
    [undefined, 'text', '—'],
    ['', 'number', '—'],
    [4, 'rating', '★★★★☆'],
    [9, 'rating', '★★★★★'],
    ['good', 'rating', 'good'],
    [17, 'number', '17'],
    ['T4', 'place', 'T4'],
  ])('%j in a %s column reads %j', (value, kind, text) => {
    expect(listCell(value, kind)).toBe(text);
  });

  it('writes a rating total as text and leaves absent totals empty', () => {
    expect(listTotalCell(14, 'rating')).toBe('14');
    expect(listTotalCell(undefined, 'text')).toBe('');
    expect(listTotalCell(2500, 'money')).toBe('₹25.00');
  });
});

const report: ListReport = {
  title: 'Deleted/Canceled Invoices',
  subtitle: '2026-12-01 to 2026-12-14 · Arjun Das',
  columns: [
    { key: 'invoice', label: 'Invoice', kind: 'text' },
    { key: 'amount', label: 'Amount', kind: 'money' },
    { key: 'reason', label: 'Reason', kind: 'text' },
    { key: 'rating', label: 'Rating', kind: 'rating' },
  ],
  rows: [
    { invoice: 'ST/2026-27/00017', amount: 79800, reason: '=HYPERLINK("http://x")', rating: 4 },
    { invoice: 'ST/2026-27/00018', amount: 1205, reason: 'Wrong, "table"' },
  ],
  totals: { invoice: 'Total', amount: 81005 },
};

describe('CSV files', () => {
  it('writes the report view with money in rupees, formula text guarded, absent cells empty and the totals last', () => {
    expect(listCsv(report)).toBe(
      'Invoice,Amount,Reason,Rating\r\n' +
        `ST/2026-27/00017,798.00,"'=HYPERLINK(""http://x"")",4\r\n` +
        'ST/2026-27/00018,12.05,"Wrong, ""table""",\r\n' +
        'Total,810.05,,\r\n',
    );
    expect(listCsv({ ...report, rows: [], totals: undefined })).toBe('Invoice,Amount,Reason,Rating\r\n');
  });

  it('names files after the title and subtitle, and the summary after its tab', () => {
    expect(listFileName(report)).toBe('Tavolen Deleted-Canceled-Invoices 2026-12-01_to_2026-12-14_Arjun_Das.csv');
    expect(listFileName({ ...report, title: 'Overall 1', subtitle: '2026-12-14' })).toBe('Tavolen Overall-1 2026-12-14.csv');
    expect(summaryFileName('Hours & order types', '2026-12-01', '2026-12-14')).toBe('Tavolen Hours-order-types 2026-12-01 to 2026-12-14.csv');
    expect(summaryFileName('Cancellations, discounts & voids', '2026-12-01', '2026-12-01')).toMatch(/^Tavolen Cancellations-discounts-voids 2026-12-01 to 2026-12-01\.csv$/);
  });

  it('joins titled tables with a blank line between them', () => {
    expect(
      tablesCsv([
        { title: 'Cashiers', header: ['Cashier', 'Total'], rows: [['Priya', '10.00']] },
        { title: 'Staff', header: ['Staff member'], rows: [] },
      ]),
    ).toBe('Cashiers\r\nCashier,Total\r\nPriya,10.00\r\n\r\nStaff\r\nStaff member\r\n');
  });
});
