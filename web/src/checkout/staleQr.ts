/** A UPI QR made for more than is now due goes: cancelled, and replaced by one for what is left. */
import type { UpiRequest } from '../api/contract/upi';
import { writeOrRecheck } from '../api/lostAnswer';
import { asksTooMuch } from './upiRules';

export const DUE_CHANGED = 'The amount due changed';

export interface StaleQrCalls {
  load: (billId: string) => Promise<UpiRequest | null>;
  cancel: (q: UpiRequest, reason: string) => Promise<UpiRequest>;
  /** A QR for the whole due (`dueMinor` as known here); without it nothing new is made (no checkout shows one). */
  make?: (billId: string, dueMinor: number) => Promise<UpiRequest>;
}

export type BillFigures = { id: string; dueMinor: number; status: string };

/** What is due as far as this screen knows: the request's own bill figures are the newest known. */
export const dueFor = (bill: BillFigures, q: UpiRequest) => Math.min(bill.dueMinor, q.billStatus === 'unpaid' ? q.billDueMinor : 0);

/** The bill's latest request when it is open and asks more than is due. */
export const staleOf = (bill: BillFigures, q: UpiRequest | null): UpiRequest | null => (q && asksTooMuch(q, dueFor(bill, q)) ? q : null);

export type StaleQrOutcome =
  /** Nothing asks too much (any more). */
  | { kind: 'fine' }
  /** The old QR is cancelled; `made` is the one for what is left, when one was made. */
  | { kind: 'cancelled'; made: UpiRequest | null }
  /** The old QR is still open at the main PC: a customer could still pay it. */
  | { kind: 'live'; request: UpiRequest; dueMinor: number; failure: unknown };

/**
 * Cancels the bill's open QR when it asks more than is due, then, while
 * something is due, makes one for the rest. A cancel that fails is read back
 * at once: closed meanwhile (paid, or cancelled by another station, which
 * makes the new one) needs nothing more; still open means it is still live.
 * A failed load is raised: what the main PC holds is then unknown.
 */
export async function replaceStaleQr(bill: BillFigures, calls: StaleQrCalls): Promise<StaleQrOutcome> {
  const q = staleOf(bill, await calls.load(bill.id));
  if (!q) return { kind: 'fine' };
  try {
    await writeOrRecheck(
      () => calls.cancel(q, DUE_CHANGED),
      async () => {
        const now = await calls.load(bill.id);
        return now?.id === q.id && now.status === 'cancelled' ? now : null;
      },
      { maybe: 'the QR may have been cancelled', check: 'Look at the bill’s QR.' },
    );
  } catch (failure) {
    let now: UpiRequest | null;
    try {
      now = await calls.load(bill.id);
    } catch {
      return { kind: 'live', request: q, dueMinor: dueFor(bill, q), failure };
    }
    const still = now?.id === q.id ? staleOf(bill, now) : null;
    return still ? { kind: 'live', request: still, dueMinor: dueFor(bill, still), failure } : { kind: 'fine' };
  }
  const due = dueFor(bill, q);
  if (due <= 0 || bill.status !== 'unpaid' || !calls.make) return { kind: 'cancelled', made: null };
  // The old one is gone either way; a failed new QR leaves "Show UPI QR" to the cashier.
  return { kind: 'cancelled', made: await calls.make(bill.id, due).catch(() => null) };
}
