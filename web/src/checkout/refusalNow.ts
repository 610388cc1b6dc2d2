import { useEffect } from 'react';
import { useBillNow } from '../owed/billNow';
import type { PaymentEntry } from '../owed/entries';
import { noteBillClosed } from './lostPayments';

/**
 * Whether a kept refusal's bill takes no more payments as it is now: read
 * while the refusal is shown (as last known until then, or when it cannot
 * be read). Once read closed it is noted in the record, for the sign-in
 * page, which cannot read bills.
 */
export function useRefusedBillClosed(entry: PaymentEntry): boolean {
  const { bill } = useBillNow(entry.billId);
  const closed = bill ? bill.status !== 'unpaid' : entry.billClosed === true;
  useEffect(() => {
    if (closed && entry.billClosed !== true) void noteBillClosed(entry.id).catch(() => undefined);
  }, [closed, entry.billClosed, entry.id]);
  return closed;
}
