import { describe, expect, it } from 'vitest';
import { billSummary } from '../../test/billFixtures';
import { billLabel, billsQuery, grandTotalMinor, kindName, kindWithHyphen, sameRefunds, shownPage, takenMinor } from './billRules';

describe('billsQuery', () => {
  it.each([
    ['a day', '2026-12-15', '', '?date=2026-12-15'],
    ['a search covers every day', '2026-12-15', '1042', '?search=1042'],
    ['a blank search keeps the day, and goes as typed', '2026-12-15', '  ', '?search=++&date=2026-12-15'],
    ['all bills', '', '', ''],
    ['typed text is one value', '2026-12-15', 'x&date=2020-01-01', '?search=x%26date%3D2020-01-01'],
  ])('%s', (_name, date, search, query) => {
    expect(billsQuery(date, search)).toBe(query);
    if (search.includes('&')) expect(new URLSearchParams(query).getAll('date')).toEqual([]);
  });
});

describe('the two totals stay apart', () => {
  const bills = [
    billSummary({ id: 'paid', status: 'paid', totalMinor: 42000 }),
    billSummary({ id: 'part', status: 'partially_refunded', totalMinor: 30000, refundedMinor: 5000 }),
    billSummary({ id: 'unpaid', status: 'unpaid', totalMinor: 10000 }),
    billSummary({ id: 'void', status: 'void', totalMinor: 99900 }),
  ];

  it('Classic counts neither void nor unpaid bills', () => {
    expect(takenMinor(bills)).toBe(42000 + 25000);
  });

  it('GRAND TOTAL: selected bills of the current list, not void, unpaid included; nothing selected gives none', () => {
    expect(grandTotalMinor(bills, new Set(['paid', 'part', 'unpaid', 'void', 'gone-from-the-list']))).toBe(42000 + 25000 + 10000);
    expect(grandTotalMinor(bills, new Set())).toBeNull();
  });
});

it.each([
  [1, 0, 1],
  [3, 25, 3],
  [3, 12, 2],
  [4, 30, 3],
  [0, 5, 1],
])('page %i of %i bills shows page %i', (chosen, count, page) => {
  expect(shownPage(chosen, count)).toBe(page);
});

it('labels and kinds', () => {
  expect(billLabel({ status: 'void', cancelled: true, merged: false })).toBe('Cancelled');
  expect(billLabel({ status: 'paid', cancelled: false, merged: true })).toBe('Merged');
  expect(billLabel({ status: 'partially_refunded', cancelled: false, merged: false })).toBe('Part refunded');
  expect(['dine_in', 'takeaway', 'delivery', 'home_delivery_x'].map(kindName)).toEqual(['Dine In', 'Takeaway', 'Delivery', 'home delivery_x']);
  expect(kindWithHyphen('dine_in')).toBe('dine-in');
});

describe('a lost refund is judged by the bill read at the press', () => {
  const pay = { id: 'p1', kind: 'payment' as const, methodName: 'Cash', amountMinor: 50000, tenderedMinor: null, reference: null };
  const refund = (id: string, amountMinor: number) => ({ id, kind: 'refund' as const, methodName: 'Cash', amountMinor, tenderedMinor: null, reference: null });
  const before = { payments: [pay, refund('r1', 1000)], refundedMinor: 1000 };
  it.each([
    ['nothing changed', { payments: [pay, refund('r1', 1000)], refundedMinor: 1000 }, true],
    // The same refund from another station looks exactly like this press's.
    ['a new refund of the same amount', { payments: [pay, refund('r1', 1000), refund('r2', 12000)], refundedMinor: 13000 }, false],
    ['the total moved', { payments: [pay, refund('r1', 1000)], refundedMinor: 2000 }, false],
  ])('%s: %s', (_name, now, same) => {
    expect(sameRefunds(before, now)).toBe(same);
  });
});
