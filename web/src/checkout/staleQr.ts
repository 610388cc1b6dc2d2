/** A UPI QR made for more than is now due goes: cancelled, and replaced by one for what is left. */
import type { UpiRequest } from '../api/contract/upi';
import { writeOrRecheck } from '../api/lostAnswer';
import { asksTooMuch } from './upiRules';

export const DUE_CHANGED = 'The amount due changed';

export interface StaleQrCalls {
  load: (billId: string) => Promise<UpiRequest | null>;
  cancel: (q: UpiRequest, reason: string) => Promise<UpiRequest>;
  /** A QR for the whole due. */
  make: (billId: string) => Promise<UpiRequest>;
}

/**
 * Cancels the bill's open QR when it asks more than is due, then, while
 * something is due, makes one for the rest. Answers the new QR, or null when
 * nothing was replaced (another station may have got there first).
 */
export async function replaceStaleQr(bill: { id: string; dueMinor: number; status: string }, calls: StaleQrCalls): Promise<UpiRequest | null> {
  const q = await calls.load(bill.id);
  // The request's own bill figures are the newest known.
  const due = q ? Math.min(bill.dueMinor, q.billStatus === 'unpaid' ? q.billDueMinor : 0) : bill.dueMinor;
  if (!q || !asksTooMuch(q, due)) return null;
  await writeOrRecheck(
    () => calls.cancel(q, DUE_CHANGED),
    async () => {
      const now = await calls.load(bill.id);
      return now?.id === q.id && now.status === 'cancelled' ? now : null;
    },
  );
  return due > 0 && bill.status === 'unpaid' ? calls.make(bill.id) : null;
}
