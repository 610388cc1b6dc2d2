/** What the payment form reads from a payments answer, and whether the bill changed under it. */
import type { Bill, BillPayment } from '../api/contract/bills';
import { ApiError, errorText } from '../api/client';

/** The bill's payments as known at a press: their ids are enough. */
export interface PaymentsAt {
  payments: readonly Pick<BillPayment, 'id'>[];
}

/** The payments of `now` that were not on the bill at the press. */
export const newPayments = (before: PaymentsAt, now: Pick<Bill, 'payments'>): BillPayment[] => {
  const known = new Set(before.payments.map((p) => p.id));
  return now.payments.filter((p) => p.kind === 'payment' && !known.has(p.id));
};

/** A payment the main PC refused: its field messages when it gives some (the form marks none of its fields), else its message. */
export function refusalText(failure: unknown): string {
  const fields = failure instanceof ApiError ? Object.values(failure.fields ?? {}) : [];
  return fields.length > 0 ? fields.join(' ') : errorText(failure);
}

/** What a typed payment was worked out against; another mark means the bill changed under the form. */
export const billMark = (bill: Pick<Bill, 'id' | 'totalMinor' | 'dueMinor' | 'payments'>) =>
  [bill.id, bill.totalMinor, bill.dueMinor, ...bill.payments.map((p) => p.id)].join('|');
