/**
 * UPI QRs this station made, showed or printed, and the money to give back
 * for them, as entries of the station's record.
 */
import type { UpiRequest } from '../api/contract/upi';
import { isOpenUpi } from '../checkout/upiRules';
import { qrEntryId, returnEntryId, type BillRef, type QrEntry, type ReturnEntry, type Who } from './entries';
import { dropOwed, owedEntry, putOwed } from './record';

const refOf = (q: Pick<UpiRequest, 'billId' | 'invoiceNumber' | 'place'>): BillRef => ({ billId: q.billId, invoiceNumber: q.invoiceNumber, place: q.place ?? '' });

const quietly = (write: Promise<void>) => void write.catch(() => undefined);

/**
 * A QR of the restaurant's own UPI account was made (`made`), shown or
 * printed here: kept until it is paid or closed. What is already kept
 * changes only when the QR does (the customer said they paid) or when it
 * turns out this station made it.
 */
export function noteQr(q: UpiRequest | null | undefined, by: Who, made = false): void {
  if (!q || q.provider || !isOpenUpi(q)) return;
  const id = qrEntryId(q.id);
  const kept = owedEntry(id);
  const claimed = q.status === 'claimed' || (kept?.kind === 'qr' && kept.claimed);
  const madeHere = made || (kept?.kind === 'qr' && kept.made === true);
  if (kept?.kind === 'qr' && kept.claimed === claimed && (kept.made ?? false) === madeHere) return;
  const entry: QrEntry =
    kept?.kind === 'qr'
      ? { ...kept, claimed, made: madeHere }
      : { ...refOf(q), id, kind: 'qr', upiId: q.id, amountMinor: q.amountMinor, by, at: new Date().toISOString(), claimed, made: madeHere, state: 'live' };
  quietly(putOwed(entry));
}

/**
 * The QR was replaced or cancelled while the customer said they paid it:
 * the station that made it asks its cashier whether the money came; one
 * that only showed it lets it go (its cashier was asked before a new QR).
 */
export const claimCancelled = (entry: QrEntry) => (entry.made === false ? dropOwed(entry.id) : putOwed({ ...entry, state: 'claimCancelled' }));

export const qrDone = (entry: Pick<QrEntry, 'id'>) => dropOwed(entry.id);

/** Money for a QR that the bill does not hold goes back: kept until the cashier says it did. */
export function returnDue(
  q: Pick<UpiRequest, 'id' | 'billId' | 'invoiceNumber' | 'place'>,
  amountMinor: number,
  by: Who,
  over?: { askedMinor: number; dueMinor: number },
): Promise<void> {
  const entry: ReturnEntry = {
    ...refOf(q),
    id: returnEntryId(q.id),
    kind: 'return',
    amountMinor,
    reason: over ? 'overAsk' : 'cameIn',
    ...(over ?? {}),
    by,
    at: new Date().toISOString(),
  };
  return putOwed(entry);
}

/** A QR closed as received: its money goes back, and the QR itself needs no more watching. */
export async function cameInReturn(q: Pick<UpiRequest, 'id' | 'billId' | 'invoiceNumber' | 'place' | 'amountMinor'>, by: Who): Promise<void> {
  await returnDue(q, q.amountMinor, by);
  quietly(dropOwed(qrEntryId(q.id)));
}

export const returned = (entry: Pick<ReturnEntry, 'id'>) => dropOwed(entry.id);

/** A claim on a settled bill was closed here: as received its money goes back, else nothing is left of it. */
export function claimClosed(answer: UpiRequest, by: Who): Promise<void> {
  return answer.status === 'cancelled' ? cameInReturn(answer, by) : dropOwed(qrEntryId(answer.id));
}
