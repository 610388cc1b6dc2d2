/**
 * Ends the hold of another person's kept payment at this station, as the
 * bill the main PC holds shows it: loaded with the checkout.
 */
import type { EndedEntry, PaymentEntry, Who } from '../owed/entries';
import { owedEntry, putOwedOnDisk } from '../owed/record';
import { isSending } from '../owed/sends';

export class HoldChanged extends Error {
  constructor() {
    super('That payment changed meanwhile: look at the bill again.');
    this.name = 'HoldChanged';
  }
}

/**
 * Ends the hold of a kept payment, once the person ending it has seen the
 * bill as the main PC holds it; resolves once the end is on this PC's disk.
 * A payment that meanwhile went, changed or is on its way is left alone.
 * When the end cannot be written, the payment stays kept as it was.
 */
export async function endHold(entry: PaymentEntry, by: Who): Promise<void> {
  const now = owedEntry(entry.id);
  if (now?.kind !== 'payment' || now.state === 'refused' || now.tries !== entry.tries || now.state !== entry.state || isSending(entry.id)) throw new HoldChanged();
  const ended: EndedEntry = {
    id: entry.id,
    kind: 'ended',
    billId: entry.billId,
    invoiceNumber: entry.invoiceNumber,
    place: entry.place,
    requestId: entry.requestId,
    before: entry.before,
    text: entry.text,
    by: entry.by,
    at: entry.at,
    endedBy: by,
    endedAt: new Date().toISOString(),
  };
  // Until the disk has it, the payment goes on holding its bill here.
  await putOwedOnDisk(ended);
}
