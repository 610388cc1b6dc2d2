import { useEffect, useState } from 'react';
import type { Bill } from '../api/contract/bills';
import { loadBill } from '../bills/api';
import { forgetOutcome, recordedText, refusedText, REPEAT_BUTTON, repeatPayment, unknownText, useLostPayment, type LostPayment } from './lostPayments';

export type LostNote = { tone: 'done' | 'refused'; text: string } | null;

export interface LostPaymentEnd {
  /** The bill as it is now, once the payment's outcome is known. */
  show: (bill: Bill) => void;
  /** The main PC refused the kept payment: the bill as it stood at its press. */
  refused: (before: Bill) => void;
  /** The refusal was for want of an open shift. */
  noShift: () => void;
}

/**
 * Takes the outcome of this bill's kept payment once it is known: the bill
 * read again (a repeat is answered with the first answer, which may be older
 * than the bill), and the note that says what became of the payment.
 */
export function useLostPaymentEnd(billId: string | null, end: LostPaymentEnd): [LostNote, (note: LostNote) => void] {
  const state = useLostPayment(billId);
  const [note, setNote] = useState<LostNote>(null);
  useEffect(() => {
    if (!billId || !state || state.kind === 'unknown') return;
    forgetOutcome(billId);
    const { payment } = state;
    if (state.kind === 'recorded') {
      setNote({ tone: 'done', text: recordedText(payment) });
      loadBill(billId).then(end.show, () => end.show(state.bill));
      return;
    }
    setNote({ tone: 'refused', text: refusedText(payment, state.reason) });
    if (state.code === 'NO_OPEN_SHIFT') end.noShift();
    const named = (bill: Bill | null) => {
      if (bill) end.show(bill);
      end.refused(payment.before);
    };
    loadBill(billId).then(named, () => named(null));
    // The callbacks change with every drawing; only a new outcome matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [billId, state]);
  return [note, setNote];
}

/** A payment of this bill without an answer, or what became of it. */
export function LostPaymentBox({ billId, note, showRefusal }: { billId: string; note: LostNote; showRefusal: boolean }) {
  const state = useLostPayment(billId);
  if (state?.kind === 'unknown') {
    return (
      <div className="lost-payment" role="alert">
        <p>{unknownText(state)}</p>
        {state.repeated && (
          <button type="button" disabled={state.sending} onClick={() => void repeatPayment(billId)}>
            {state.sending ? 'Sending…' : REPEAT_BUTTON}
          </button>
        )}
      </div>
    );
  }
  if (!note || (note.tone === 'refused' && !showRefusal)) return null;
  return note.tone === 'done' ? (
    <p className="lost-payment lost-payment--done" role="status">
      {note.text}
    </p>
  ) : (
    <p className="lost-payment lost-payment--refused" role="alert">
      {note.text}
    </p>
  );
}

export type { LostPayment };
