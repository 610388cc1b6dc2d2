/** How the payment form tells its own payment in an answer, and whether the bill changed under it. */
import type { Bill, PaymentLine, PaymentMethod } from '../api/contract/bills';

type Payments = Pick<Bill, 'payments'>;

/**
 * Whether a payments answer holds what this press asked: each line as a
 * payment the bill did not have when the press was made, of the same method
 * and amount. A request id sent again is answered with what it first
 * recorded, which need not be this press's payment.
 */
export function answerHolds(before: Payments, answer: Payments, lines: readonly PaymentLine[], methods: readonly PaymentMethod[]): boolean {
  const known = new Set(before.payments.map((p) => p.id));
  const fresh = answer.payments.filter((p) => p.kind === 'payment' && !known.has(p.id));
  return lines.every((line) => {
    const name = methods.find((m) => m.id === line.methodId)?.name;
    const at = fresh.findIndex((p) => p.methodName === name && p.amountMinor === line.amountMinor);
    if (at < 0) return false;
    fresh.splice(at, 1);
    return true;
  });
}

/** What a typed payment was worked out against; another mark means the bill changed under the form. */
export const billMark = (bill: Pick<Bill, 'id' | 'totalMinor' | 'dueMinor' | 'payments'>) =>
  [bill.id, bill.totalMinor, bill.dueMinor, ...bill.payments.map((p) => p.id)].join('|');

export const BILL_CHANGED = 'The bill changed since that payment was sent: check its payments before paying again.';
export const NOT_THIS_PAYMENT = 'This payment was not recorded: the main PC had already taken an earlier one. Check what is still due, then pay again.';
