/**
 * The end of a hold: a kept payment whose presser does not come back holds
 * its bill at this station until an owner or a manager, having seen the
 * bill's payments as the main PC holds them, ends it. It is never sent
 * again; its presser is told at their next sign-in.
 */
import type { Bill } from '../api/contract/bills';
import { formatMoney } from '../ui/money';
import { billName, type EndedEntry, type PaymentEntry, type Who } from './entries';
import { dropOwed, owedEntry, putOwedOnDisk } from './record';
import { isSending } from './sends';

/** The right that may end another person's hold: the one that gives money back, a manager's. */
export const END_HOLD_PERMISSION = 'bills.refund';

export const END_HOLD = 'End this hold';

/** Said to whoever may not end it. */
export const WHO_MAY_END = `An owner or a manager can end this hold after looking at the bill's payments ("${END_HOLD}").`;

/** "₹1,000.00 Cash; ₹1,258.00 due." */
export function billShowsText(bill: Pick<Bill, 'payments' | 'status' | 'dueMinor'>): string {
  const paid = bill.payments.filter((p) => p.kind === 'payment').map((p) => `${formatMoney(p.amountMinor)} ${p.methodName}`);
  const refunds = bill.payments.filter((p) => p.kind === 'refund').map((p) => `a refund of ${formatMoney(p.amountMinor)} ${p.methodName}`);
  const lines = [...paid, ...refunds];
  const state = bill.status === 'unpaid' ? `${formatMoney(bill.dueMinor)} due` : bill.status.replace('_', ' ');
  return `${lines.length > 0 ? lines.join(', ') : 'no payments'}; ${state}.`;
}

/** What the presser is told. */
export const endedText = (entry: EndedEntry) =>
  `${entry.text} for ${billName(entry)} was ended by ${entry.endedBy.name}; the bill shows: ${entry.billShows}`;

export class HoldChanged extends Error {
  constructor() {
    super('That payment changed meanwhile: look at the bill again.');
    this.name = 'HoldChanged';
  }
}

/**
 * Ends the hold of a kept payment, as `bill` (read from the main PC just
 * before) shows it; resolves once the end is on this PC's disk. A payment
 * that meanwhile went, changed or is on its way is left alone. When the end cannot be
 * written, the payment stays kept as it was.
 */
export async function endHold(entry: PaymentEntry, by: Who, bill: Pick<Bill, 'payments' | 'status' | 'dueMinor'>): Promise<void> {
  const now = owedEntry(entry.id);
  if (now?.kind !== 'payment' || now.state === 'refused' || now.tries !== entry.tries || now.state !== entry.state || isSending(entry.id)) throw new HoldChanged();
  const ended: EndedEntry = {
    id: entry.id,
    kind: 'ended',
    billId: entry.billId,
    invoiceNumber: entry.invoiceNumber,
    place: entry.place,
    requestId: entry.requestId,
    text: entry.text,
    by: entry.by,
    at: entry.at,
    endedBy: by,
    endedAt: new Date().toISOString(),
    billShows: billShowsText(bill),
  };
  // Until the disk has it, the payment goes on holding its bill here.
  await putOwedOnDisk(ended);
}

/** The presser has seen it: it ends. */
export function endSeen(entry: Pick<EndedEntry, 'id'>): Promise<void> {
  const now = owedEntry(entry.id);
  return now?.kind === 'ended' ? dropOwed(entry.id) : Promise.resolve();
}
