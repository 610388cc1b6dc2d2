import { describe, expect, it } from 'vitest';
import { billSummary } from '../../test/billFixtures';
import type { Bill } from '../api/contract/bills';
import type { ShiftReport } from '../api/contract/shifts';
import { billLabel, billsQuery, grandTotalMinor, kindName, kindWithHyphen, refundSince, refundsSince, shownPage, takenMinor, tipSince } from './billRules';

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
  const refund = (id: string, amountMinor: number, methodName = 'Cash') => ({ id, kind: 'refund' as const, methodName, amountMinor, tenderedMinor: null, reference: null });
  const before = { payments: [pay, refund('r1', 1000)], refundedMinor: 1000 };
  const asked = { methodName: 'Cash', amountMinor: 2000 };
  it.each([
    ['nothing changed: not made', { payments: [pay, refund('r1', 1000)], refundedMinor: 1000 }, 'nothing', null],
    ['a payment came in meanwhile: not made', { payments: [pay, refund('r1', 1000), { ...pay, id: 'p2' }], refundedMinor: 1000 }, 'nothing', null],
    [
      'exactly the refund asked for is new: anyone may have made it, never taken as done',
      { payments: [pay, refund('r1', 1000), refund('r2', 2000)], refundedMinor: 3000 },
      'unsure',
      'Since you pressed: ₹20.00 Cash refund. Refunded on this bill: ₹10.00 when you pressed, ₹30.00 now. A refund made by anyone looks the same on the bill: check with the staff before you refund again.',
    ],
    [
      'two refunds like it: both listed, with the totals',
      { payments: [pay, refund('r1', 1000), refund('r2', 2000), refund('r3', 2000)], refundedMinor: 5000 },
      'unsure',
      'Since you pressed: ₹20.00 Cash refund, ₹20.00 Cash refund. Refunded on this bill: ₹10.00 when you pressed, ₹50.00 now.',
    ],
    [
      'another amount: never taken for this one',
      { payments: [pay, refund('r1', 1000), refund('r2', 3000)], refundedMinor: 4000 },
      'unsure',
      'Since you pressed: ₹30.00 Cash refund. Refunded on this bill: ₹10.00 when you pressed, ₹40.00 now.',
    ],
    [
      'the same amount by another method',
      { payments: [pay, refund('r1', 1000), refund('r2', 2000, 'Card')], refundedMinor: 3000 },
      'unsure',
      'Since you pressed: ₹20.00 Card refund. Refunded on this bill: ₹10.00 when you pressed, ₹30.00 now.',
    ],
    ['only the total moved', { payments: [pay, refund('r1', 1000)], refundedMinor: 3000 }, 'unsure', 'Refunded on this bill: ₹10.00 when you pressed, ₹30.00 now.'],
  ])('%s', (_name, now, kind, told) => {
    const seen = refundsSince(before, now, asked);
    expect(seen.kind).toBe(kind);
    if (seen.kind === 'unsure') expect(seen.told).toBe(told);
  });

  // Judged by the presser's own shift when they have one open: another person's refund never shows there.
  const report = (cashRefunds: number, closed = false) =>
    ({
      shift: { id: 's1', openedAt: '', openingCashMinor: 0, countedCashMinor: closed ? 0 : null, differenceMinor: null },
      cashPaymentsMinor: 0,
      cashRefundsMinor: cashRefunds,
      cashInMinor: 0,
      cashOutMinor: 0,
      expectedCashMinor: 0,
      methods: [{ methodName: 'Card', count: 1, paymentsMinor: 9000, refundsMinor: 500 }, ...(cashRefunds ? [{ methodName: 'Cash', count: 0, paymentsMinor: 0, refundsMinor: cashRefunds }] : [])],
    }) as ShiftReport;
  const look = (bill: typeof before, shift: ShiftReport | null) => ({ bill: bill as Bill, shift });
  const anotherAlike = { payments: [pay, refund('r1', 1000), refund('r2', 2000)], refundedMinor: 3000 };
  it.each([
    ['another person’s identical refund on the bill, the shift unchanged: not made', look(before, report(0)), look(anotherAlike, report(0)), 'nothing', null],
    [
      'the shift rose by exactly the refund: this press or the same person elsewhere, told with the figures',
      look(before, report(0)),
      look(anotherAlike, report(2000)),
      'unsure',
      'Refunds by Cash on your shift: ₹0.00 when you pressed, ₹20.00 now. Only your own sign-in adds to it: unless you did the same on another screen meanwhile, it is this press.',
    ],
    ['the shift rose by more', look(before, report(1000)), look(anotherAlike, report(5000)), 'unsure', 'Refunds by Cash on your shift: ₹10.00 when you pressed, ₹50.00 now.'],
    ['no shift open: the bill alone, never done', look(before, null), look(anotherAlike, null), 'unsure', expect.stringMatching(/^Since you pressed: ₹20\.00 Cash refund\. .* A refund made by anyone/)],
    ['the shift closed meanwhile: the bill alone', look(before, report(0)), look(before, report(0, true)), 'nothing', null],
  ])('%s', (_name, was, now, kind, told) => {
    const seen = refundSince(was, now, asked);
    expect(seen.kind).toBe(kind);
    if (seen.kind === 'unsure') expect(seen.told).toEqual(told);
  });
});

describe('a lost tip', () => {
  const drawer = (cashTipsMinor: number) => ({ shift: { countedCashMinor: null }, cashTipsMinor }) as ShiftReport;
  const at = (tipsMinor: number, shift: ShiftReport | null) => ({ bill: { tipsMinor } as Bill, shift });
  it.each([
    ['a cash tip: another person’s tip on the bill, her drawer unchanged: not made', true, at(0, drawer(0)), at(5000, drawer(0)), { kind: 'nothing' }],
    ['a cash tip: her drawer rose by it: told, never done', true, at(0, drawer(0)), at(5000, drawer(5000)), { kind: 'unsure', told: expect.stringMatching(/^Cash tips on your shift: ₹0\.00 when you pressed, ₹50\.00 now\. Only your own sign-in/) }],
    ['a card tip: only the bill tells, and anyone’s looks the same', false, at(0, drawer(0)), at(5000, drawer(0)), { kind: 'unsure', told: expect.stringMatching(/^Tips on this bill: ₹0\.00 when you pressed, ₹50\.00 now\. A tip saved by anyone/) }],
    ['a card tip, the bill unchanged: not made', false, at(0, null), at(0, null), { kind: 'nothing' }],
  ])('%s', (_name, cash, before, now, seen) => {
    expect(tipSince(before, now, { amountMinor: 5000, cash })).toEqual(seen);
  });
});
