/** Cash shifts of the cashiers. Types only. */
import type { IsoDateTime, Minor } from './common';

export interface Shift {
  id: string;
  openedAt: IsoDateTime;
  openingCashMinor: Minor;
  /** Null until closed. */
  countedCashMinor: Minor | null;
  /** Counted minus expected; null until closed. */
  differenceMinor: Minor | null;
}

/** GET /api/v1/shifts/current: the signed-in user's open shift, or null. */
export interface ShiftCurrent {
  shift: Shift | null;
}

export interface ShiftMethodTotal {
  methodName: string;
  count: number;
  paymentsMinor: Minor;
  refundsMinor: Minor;
}

/** GET /api/v1/shifts/{id} and the answer of closing. */
export interface ShiftReport {
  shift: Shift;
  cashPaymentsMinor: Minor;
  cashRefundsMinor: Minor;
  cashTipsMinor?: Minor;
  cashInMinor: Minor;
  cashOutMinor: Minor;
  expectedCashMinor: Minor;
  methods: ShiftMethodTotal[];
}

/** POST /api/v1/shifts */
export interface OpenShiftBody {
  openingCashMinor: Minor;
}

/** POST /api/v1/shifts/{id}/cash */
export interface CashMoveBody {
  kind: 'in' | 'out';
  amountMinor: Minor;
  reason: string;
}

/** POST /api/v1/shifts/{id}/close */
export interface CloseShiftBody {
  countedCashMinor: Minor;
  notes: string;
}
