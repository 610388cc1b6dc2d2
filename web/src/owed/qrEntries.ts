/**
 * UPI QRs this station made, showed or printed, and the money to give back
 * for them, as entries of the station's record.
 */
import { errorText } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { writeOrRecheck } from '../api/lostAnswer';
import { cancelUpi, loadUpiRequest } from '../checkout/upiApi';
import { isOpenUpi } from '../checkout/upiRules';
import { qrEntryId, returnEntryId, sentence, type BillRef, type QrEntry, type ReturnEntry, type Who } from './entries';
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
  quietly(keepQr(q, by, made));
}

/** `noteQr`, resolving once the record holds it (a failed write is raised). */
export function keepQr(q: UpiRequest | null | undefined, by: Who, made = false): Promise<void> {
  const entry = qrEntryOf(q, by, made);
  return entry ? putOwed(entry) : Promise.resolve();
}

/** The entry that keeps the QR, or null when what is kept already says all (or it needs no keeping). */
function qrEntryOf(q: UpiRequest | null | undefined, by: Who, made: boolean): QrEntry | null {
  if (!q || q.provider || !isOpenUpi(q)) return null;
  const id = qrEntryId(q.id);
  const kept = owedEntry(id);
  const claimed = q.status === 'claimed' || (kept?.kind === 'qr' && kept.claimed);
  const madeHere = made || (kept?.kind === 'qr' && kept.made === true);
  if (kept?.kind === 'qr' && kept.claimed === claimed && (kept.made ?? false) === madeHere) return null;
  return kept?.kind === 'qr'
    ? { ...kept, claimed, made: madeHere }
    : { ...refOf(q), id, kind: 'qr', upiId: q.id, amountMinor: q.amountMinor, by, at: new Date().toISOString(), claimed, made: madeHere, state: 'live' };
}

/** The reason a QR the record could not keep is cancelled with. */
export const NOT_KEPT_REASON = 'This station could not keep it in its record';

/**
 * A QR made here is live only while the station's record holds it: when its
 * entry cannot be written it is cancelled at once, and `QrNotKept` says why
 * (with the cancelled QR, or none when the cancel failed too; the entry then
 * stays in this page and is written and watched as soon as it can be).
 */
export async function keepMadeQr(made: UpiRequest, by: Who): Promise<UpiRequest> {
  const entry = qrEntryOf(made, by, true);
  if (!entry) return made;
  try {
    await putOwed(entry);
    return made;
  } catch (failure) {
    const why = errorText(failure);
    try {
      const cancelled = await writeOrRecheck(
        () => cancelUpi(made, NOT_KEPT_REASON),
        async () => {
          const now = await loadUpiRequest(made.billId);
          return now?.id === made.id && now.status === 'cancelled' ? now : null;
        },
        { maybe: 'the QR may have been cancelled', check: 'Look at the bill’s QR.' },
      );
      quietly(dropOwed(entry.id));
      throw new QrNotKept(why, cancelled, null);
    } catch (cancelFailure) {
      if (cancelFailure instanceof QrNotKept) throw cancelFailure;
      throw new QrNotKept(why, null, errorText(cancelFailure));
    }
  }
}


export class QrNotKept extends Error {
  constructor(
    readonly why: string,
    /** The QR as cancelled; null when it could not be. */
    readonly cancelled: UpiRequest | null,
    cancelFailure: string | null,
  ) {
    super(
      cancelled
        ? `The QR was cancelled at once: this station could not keep it in its record of money owed. ${sentence(why)}`
        : `This QR could not be kept in this station's record of money owed, nor cancelled: ${sentence(why)} ${sentence(cancelFailure ?? '')} Press "Cancel QR" before the customer pays it.`,
    );
    this.name = 'QrNotKept';
  }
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
