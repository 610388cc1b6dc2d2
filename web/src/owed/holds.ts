/**
 * Whether this station takes money on a bill now, decided by what its record
 * holds: nothing while the record is not read (or cannot be), nothing else on
 * a bill while one of its payments is not known, and nothing while an
 * outcome this page learned is not on the disk yet (the disk still holds
 * the payment as on its way: a reload would send it again), nor while a QR
 * asked for on it may have been made.
 */
import { useOwedEntries, useOwedReadable, useOwedTrouble, useStaleOnDisk } from './record';
import { newQrOf, newQrText, openPaymentOf, sentence, type NewQrEntry, type OwedEntry, type PaymentEntry } from './entries';
import { qrAsksOnTheirWay, useQrAsks } from './qrAsks';

export type MoneyHold =
  /** The record has not been read yet. */
  | { kind: 'reading' }
  /** The record cannot be read: what is owed is not known. */
  | { kind: 'unreadable'; why: string }
  /** A payment of the bill is not known yet. */
  | { kind: 'payment'; entry: PaymentEntry }
  /** The page knows what became of the payment; the disk does not hold that yet. */
  | { kind: 'unnoted'; entry: PaymentEntry; why: string | null }
  /** A UPI QR asked for on the bill may have been made: not known yet (`sending`: its ask is on its way from this page). */
  | { kind: 'qr'; entry: NewQrEntry; sending: boolean };

export interface RecordState {
  readable: boolean;
  /** Why it cannot be read, when the last read failed. */
  unreadable: string | null;
  /** What the page holds. */
  entries: readonly OwedEntry[];
  /** What the disk still holds of the entries this page changed and could not write yet. */
  staleOnDisk: readonly OwedEntry[];
  /** Why the last write failed, if it did. */
  trouble: string | null;
  /** The QR asks of this page on their way (ids). */
  asking?: readonly string[];
}

export function moneyHold(state: RecordState, billId: string): MoneyHold | null {
  if (!state.readable) return state.unreadable ? { kind: 'unreadable', why: state.unreadable } : { kind: 'reading' };
  const open = openPaymentOf(state.entries, billId);
  if (open) return { kind: 'payment', entry: open };
  const onDisk = openPaymentOf(state.staleOnDisk, billId);
  if (onDisk) return { kind: 'unnoted', entry: onDisk, why: state.trouble };
  const ask = newQrOf(state.entries, billId);
  return ask ? { kind: 'qr', entry: ask, sending: (state.asking ?? []).includes(ask.id) } : null;
}

/** While a payment of the bill is not known, why nothing else is taken. */
export const HELD_TEXT = 'No other payment is taken on this bill here until it is known whether that payment was recorded.';


/** Why no money is taken: said in the checkout beside what it holds back. */
export function holdText(hold: MoneyHold): string {
  switch (hold.kind) {
    case 'reading':
      return "Reading this station's record of money owed: no money is taken until it is read.";
    case 'unreadable':
      return `No money is taken at this station while it cannot read its record of money owed. ${sentence(hold.why)}`;
    case 'payment':
      return HELD_TEXT;
    case 'unnoted':
      return `This station could not note yet what became of ${hold.entry.text}${hold.why ? `: ${sentence(hold.why)}` : '.'} No other payment is taken on this bill here until it has.`;
    case 'qr':
      return newQrText(hold.entry, hold.sending);
  }
}

/** Why no money is taken on the bill here now, or null when it may be. */
export function useMoneyHold(billId: string | null): MoneyHold | null {
  const entries = useOwedEntries();
  const staleOnDisk = useStaleOnDisk();
  const { readable, why } = useOwedReadable();
  const trouble = useOwedTrouble();
  useQrAsks();
  if (!billId) return null;
  return moneyHold({ readable, unreadable: why, entries, staleOnDisk, trouble, asking: qrAsksOnTheirWay() }, billId);
}
