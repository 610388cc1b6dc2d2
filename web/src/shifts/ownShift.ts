import type { ShiftReport } from '../api/contract/shifts';
import { loadCurrentShift } from './api';
import { loadShiftReport } from './drawerApi';

/**
 * Reads the presser's own open shift for a write that carries nothing of its
 * own (a refund, a tip): found at the press, and read again by the same id
 * after a lost answer, so a shift closed meanwhile shows as closed. Null for
 * a user who settles no bills, or who has no shift open.
 */
export function ownShiftReader(settlesBills: boolean): () => Promise<ShiftReport | null> {
  let shiftId: string | null | undefined;
  return async () => {
    shiftId ??= settlesBills ? ((await loadCurrentShift()).shift?.id ?? null) : null;
    return shiftId === null ? null : loadShiftReport(shiftId);
  };
}

/** The shift is still open: a write pressed now is recorded on it. */
export const stillOpen = (report: ShiftReport) => report.shift.countedCashMinor === null;
