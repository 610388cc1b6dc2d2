/**
 * The end of a hold: a kept payment whose presser does not come back holds
 * its bill at this station until an owner or a manager, having seen the
 * bill's payments as the main PC holds them, ends it. It is never sent
 * again; its presser is told at their next sign-in. What is said of it;
 * the end itself is the checkout's (checkout/endHold.ts).
 */
import type { Bill } from '../api/contract/bills';
import { formatMoney } from '../ui/money';
import { billName, type EndedEntry } from './entries';
import { dropOwed, owedEntry } from './record';

/** The right that may end another person's hold: the one that gives money back, a manager's. */
export const END_HOLD_PERMISSION = 'bills.refund';

export const END_HOLD = 'End this hold';

/** Said to whoever may not end it. */
export const WHO_MAY_END = `An owner or a manager can end this hold after looking at the bill's payments ("${END_HOLD}").`;

/** The bill's payments that were there at the press (`before`, their ids). */
const paidBefore = (bill: Pick<Bill, 'payments'>, before?: readonly string[]) =>
  Array.isArray(before) ? bill.payments.filter((p) => p.kind === 'payment' && before.includes(p.id)) : [];

/**
 * "₹1,000.00 Cash; ₹1,258.00 due." With the bill's payments at the press
 * (`before`), those already there cannot be the pressed one: only the ones
 * since are named, the others summed ("₹1,258.00 Cash since your press,
 * besides ₹1,000.00 paid before it; paid.").
 */
export function billShowsText(bill: Pick<Bill, 'payments' | 'status' | 'dueMinor'>, before?: readonly string[]): string {
  const earlier = paidBefore(bill, before);
  const paid = bill.payments.filter((p) => p.kind === 'payment' && !earlier.includes(p)).map((p) => `${formatMoney(p.amountMinor)} ${p.methodName}`);
  const refunds = bill.payments.filter((p) => p.kind === 'refund').map((p) => `a refund of ${formatMoney(p.amountMinor)} ${p.methodName}`);
  const lines = [...paid, ...refunds];
  const state = bill.status === 'unpaid' ? `${formatMoney(bill.dueMinor)} due` : bill.status.replace('_', ' ');
  const shown = lines.length > 0 ? lines.join(', ') : 'no payments';
  if (earlier.length === 0) return `${shown}; ${state}.`;
  const sum = earlier.reduce((total, p) => total + p.amountMinor, 0);
  return `${shown} since your press, besides ${formatMoney(sum)} paid before it; ${state}.`;
}

/** Whose hold was ended, and by whom: "₹1,000.00 Cash for bill … (T7) was ended by Vikram Shah". */
export const endedHead = (entry: EndedEntry) => `${entry.text} for ${billName(entry)} was ended by ${entry.endedBy.name}`;

/**
 * What the presser is told, with the bill as the main PC holds it when they
 * are told: the payment may have landed after the hold ended.
 */
export function endedText(entry: EndedEntry, bill: Pick<Bill, 'payments' | 'status' | 'dueMinor'>): string {
  const shows = billShowsText(bill, entry.before);
  const todo = paidBefore(bill, entry.before).length > 0 ? CLOSED_BILL_SINCE_TODO : CLOSED_BILL_TODO;
  return `${endedHead(entry)}; the bill shows now: ${shows}${bill.status === 'unpaid' ? '' : ` ${todo}`}`;
}

/**
 * What the presser does when the bill takes no more payments: their money
 * is either among its payments or theirs to give back. Names no amount, so
 * the bill's payments stay the only ones said.
 */
export const CLOSED_BILL_TODO = 'The bill takes no more payments: if none of its payments is yours, give the money back.';
/** The same, when payments from before the press were summed apart: only those since may be theirs. */
export const CLOSED_BILL_SINCE_TODO = 'The bill takes no more payments: if none of the payments since your press is yours, give the money back.';

/** Said on the sign-in page, where the bill cannot be read. */
export const endedAtSignInText = (entry: EndedEntry) =>
  `${entry.by.name}: ${endedHead(entry)}. What the bill holds now is shown when ${entry.by.name} signs in here.`;

/** The presser has seen it: it ends. */
export function endSeen(entry: Pick<EndedEntry, 'id'>): Promise<void> {
  const now = owedEntry(entry.id);
  return now?.kind === 'ended' ? dropOwed(entry.id) : Promise.resolve();
}
