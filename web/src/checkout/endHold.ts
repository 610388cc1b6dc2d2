/**
 * Ends the hold of another person's kept payment at this station, as the
 * bill the main PC holds shows it: loaded with the checkout.
 */
import type { Bill } from '../api/contract/bills';
import type { EndedEntry, PaymentEntry, Who } from '../owed/entries';
import { owedEntry, putOwedOnDisk } from '../owed/record';
import { isSending } from '../owed/sends';
import { formatMoney } from '../ui/money';

/** "₹1,000.00 Cash; ₹1,258.00 due." */
export function billShowsText(bill: Pick<Bill, 'payments' | 'status' | 'dueMinor'>): string {
  const paid = bill.payments.filter((p) => p.kind === 'payment').map((p) => `${formatMoney(p.amountMinor)} ${p.methodName}`);
  const refunds = bill.payments.filter((p) => p.kind === 'refund').map((p) => `a refund of ${formatMoney(p.amountMinor)} ${p.methodName}`);
  const lines = [...paid, ...refunds];
  const state = bill.status === 'unpaid' ? `${formatMoney(bill.dueMinor)} due` : bill.status.replace('_', ' ');
  return `${lines.length > 0 ? lines.join(', ') : 'no payments'}; ${state}.`;
}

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
