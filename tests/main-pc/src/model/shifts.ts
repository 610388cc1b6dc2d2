import type { Shift, ShiftReport } from '../../../../web/src/api/contract/index.ts';
import { notFound } from '../errors.ts';
import type { Restaurant } from './restaurant.ts';

export interface CashMoveRecord {
  kind: 'in' | 'out';
  amountMinor: number;
  reason: string;
  at: number;
}

/** A cashier's drawer session from the opening count to the closing count. */
export interface ShiftRecord {
  id: string;
  staffId: string;
  openedAt: number;
  openingCashMinor: number;
  closedAt: number | null;
  countedCashMinor: number | null;
  notes: string;
  cashMoves: CashMoveRecord[];
}

export function openShiftOf(r: Restaurant, staffId: string): ShiftRecord | undefined {
  return r.shifts.find((s) => s.staffId === staffId && s.closedAt === null);
}

export function findShift(r: Restaurant, id: string): ShiftRecord {
  return r.shifts.find((s) => s.id === id) ?? notFound('This shift does not exist.');
}

export function openShift(r: Restaurant, staffId: string, openingCashMinor: number, at = r.clock.now()): ShiftRecord {
  const shift: ShiftRecord = { id: r.nextId('shift'), staffId, openedAt: at, openingCashMinor, closedAt: null, countedCashMinor: null, notes: '', cashMoves: [] };
  r.shifts.push(shift);
  return shift;
}

/** The drawer's figures of a shift, from the payments, refunds and tips taken against it. */
export function shiftReport(r: Restaurant, shift: ShiftRecord): ShiftReport {
  const methods = new Map<string, { methodName: string; count: number; paymentsMinor: number; refundsMinor: number }>();
  let cashPayments = 0;
  let cashRefunds = 0;
  let cashTips = 0;
  for (const bill of r.bills.values()) {
    for (const p of bill.payments) {
      if (p.shiftId !== shift.id) continue;
      const cash = r.billing.paymentMethods.find((m) => m.id === p.methodId)?.kind === 'cash';
      if (p.kind === 'tip') {
        if (cash) cashTips += p.amountMinor;
        continue;
      }
      const entry = methods.get(p.methodName) ?? { methodName: p.methodName, count: 0, paymentsMinor: 0, refundsMinor: 0 };
      if (p.kind === 'payment') {
        entry.count += 1;
        entry.paymentsMinor += p.amountMinor;
        if (cash) cashPayments += p.amountMinor;
      } else {
        entry.refundsMinor += p.amountMinor;
        if (cash) cashRefunds += p.amountMinor;
      }
      methods.set(p.methodName, entry);
    }
  }
  const cashIn = shift.cashMoves.filter((m) => m.kind === 'in').reduce((a, m) => a + m.amountMinor, 0);
  const cashOut = shift.cashMoves.filter((m) => m.kind === 'out').reduce((a, m) => a + m.amountMinor, 0);
  const expected = shift.openingCashMinor + cashPayments - cashRefunds + cashTips + cashIn - cashOut;
  return {
    shift: shiftView(r, shift, expected),
    cashPaymentsMinor: cashPayments,
    cashRefundsMinor: cashRefunds,
    cashTipsMinor: cashTips,
    cashInMinor: cashIn,
    cashOutMinor: cashOut,
    expectedCashMinor: expected,
    methods: [...methods.values()],
  };
}

export function shiftView(r: Restaurant, shift: ShiftRecord, expectedMinor?: number): Shift {
  const expected = expectedMinor ?? shiftReport(r, shift).expectedCashMinor;
  return {
    id: shift.id,
    openedAt: r.clock.iso(shift.openedAt),
    openingCashMinor: shift.openingCashMinor,
    countedCashMinor: shift.countedCashMinor,
    differenceMinor: shift.countedCashMinor === null ? null : shift.countedCashMinor - expected,
  };
}
