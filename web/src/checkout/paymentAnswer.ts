/** How the payment form tells its own payment in an answer, and whether the bill changed under it. */
import type { Bill, BillPayment, PaymentLine, PaymentMethod } from '../api/contract/bills';
import { ApiError, errorText } from '../api/client';
import { formatMoney } from '../ui/money';

type Payments = Pick<Bill, 'payments'>;

/**
 * Whether a payments answer holds what this press asked: each line as a
 * payment the bill did not have when the press was made, of the same method
 * and amount. A request id sent again is answered with what it first
 * recorded, which need not be this press's payment.
 */
export function answerHolds(before: Payments, answer: Payments, lines: readonly PaymentLine[], methods: readonly PaymentMethod[]): boolean {
  return linesOnBill(before, answer, lines, methods).every((line) => line.on);
}

/** The payments of `now` that were not on the bill at the press. */
export const newPayments = (before: Payments, now: Payments): BillPayment[] => {
  const known = new Set(before.payments.map((p) => p.id));
  return now.payments.filter((p) => p.kind === 'payment' && !known.has(p.id));
};

/** Each line with its method's name and whether a payment like it is new on the bill (each payment counted once). */
function linesOnBill(before: Payments, now: Payments, lines: readonly PaymentLine[], methods: readonly PaymentMethod[]) {
  const fresh = newPayments(before, now);
  return lines.map((line) => {
    const name = methods.find((m) => m.id === line.methodId)?.name ?? '';
    const at = fresh.findIndex((p) => p.methodName === name && p.amountMinor === line.amountMinor);
    if (at >= 0) fresh.splice(at, 1);
    return { name, amountMinor: line.amountMinor, on: at >= 0 };
  });
}

/** Whether the payment sent is on the bill now: "₹100.00 Cash is on the bill." */
export const onBillText = (before: Payments, now: Payments, lines: readonly PaymentLine[], methods: readonly PaymentMethod[]) =>
  linesOnBill(before, now, lines, methods)
    .map((line) => `${formatMoney(line.amountMinor)} ${line.name} is ${line.on ? '' : 'not '}on the bill.`)
    .join(' ');

/** A payment the main PC refused: its field messages when it gives some (the form marks none of its fields), else its message. */
export function refusalText(failure: unknown): string {
  const fields = failure instanceof ApiError ? Object.values(failure.fields ?? {}) : [];
  return fields.length > 0 ? fields.join(' ') : errorText(failure);
}

/** What a typed payment was worked out against; another mark means the bill changed under the form. */
export const billMark = (bill: Pick<Bill, 'id' | 'totalMinor' | 'dueMinor' | 'payments'>) =>
  [bill.id, bill.totalMinor, bill.dueMinor, ...bill.payments.map((p) => p.id)].join('|');

export const BILL_CHANGED = 'The bill changed since that payment was sent: check its payments before paying again.';
export const NOT_THIS_PAYMENT = 'This payment was not recorded: the main PC had already taken an earlier one. Check what is still due, then pay again.';
