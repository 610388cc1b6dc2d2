/** Which of what the station still owes is said over the screens, to whom. */
import { learnedOutcomes, type LostOutcome } from '../checkout/lostPayments';
import type { EndedEntry, NewQrEntry, OwedEntry, PaymentEntry, QrEntry, ReturnEntry, Who } from './entries';
import { isOpenHere } from './openHere';
import type { QrNotice } from './qrCheck';

export type ShownNotice =
  /** A kept QR that needs the cashier while it is open. */
  | { kind: 'qr'; entry: QrEntry; notice: QrNotice }
  /** A QR the customer said they paid was replaced or cancelled: did the money come? */
  | { kind: 'claimCancelled'; entry: QrEntry }
  /** Money to give back, until the cashier says it went back. */
  | { kind: 'return'; entry: ReturnEntry }
  /** The signed-in person's own kept payment, not known yet or refused. */
  | { kind: 'payment'; entry: PaymentEntry }
  /** What this page learned of the signed-in person's kept payment. */
  | { kind: 'outcome'; outcome: LostOutcome }
  /** The signed-in person's kept payment whose hold an owner or a manager ended. */
  | { kind: 'ended'; entry: EndedEntry }
  /** A QR asked for here that may have been made: being checked. */
  | { kind: 'newQr'; entry: NewQrEntry };

/**
 * Money to give back and a claim to check are said everywhere; a QR's
 * notice and a kept payment are said away from their bill's open checkout,
 * which says them itself; a kept payment only to the person who pressed it;
 * a QR asked for that may have been made to everyone, away from its checkout.
 */
export function shownNotices(entries: readonly OwedEntry[], notices: ReadonlyMap<string, QrNotice>, me: Who): ShownNotice[] {
  const shown: ShownNotice[] = [];
  for (const entry of entries) {
    switch (entry.kind) {
      case 'return':
        shown.push({ kind: 'return', entry });
        break;
      case 'qr': {
        if (entry.state === 'claimCancelled') shown.push({ kind: 'claimCancelled', entry });
        const notice = notices.get(entry.id);
        if (entry.state === 'live' && notice && !isOpenHere(entry.billId)) shown.push({ kind: 'qr', entry, notice });
        break;
      }
      case 'payment':
        if (entry.by.id === me.id && !isOpenHere(entry.billId)) shown.push({ kind: 'payment', entry });
        break;
      case 'ended':
        if (entry.by.id === me.id) shown.push({ kind: 'ended', entry });
        break;
      case 'newQr':
        // It holds the bill for everyone here, and whoever is signed in has it checked.
        if (!isOpenHere(entry.billId)) shown.push({ kind: 'newQr', entry });
        break;
    }
  }
  for (const outcome of learnedOutcomes()) {
    if (outcome.entry.by.id === me.id && !isOpenHere(outcome.entry.billId) && !shown.some((s) => s.kind === 'payment' && s.entry.id === outcome.entry.id)) {
      shown.push({ kind: 'outcome', outcome });
    }
  }
  return shown;
}
