import { useEffect, useRef } from 'react';
import type { Bill } from '../api/contract/bills';
import { loadBill } from '../bills/api';
import { recordedText, refusedText, REPEAT_BUTTON, repeatPayment, unknownText, useLostPayment, type LostState } from './lostPayments';

export interface LostPaymentEnd {
  /** The bill as it is now, once the payment's outcome is known. */
  show: (bill: Bill) => void;
  /** The main PC refused the kept payment: the bill as it stood at its press. */
  refused: (before: Bill) => void;
  /** The refusal was for want of an open shift. */
  noShift: () => void;
}

/**
 * Acts on the outcome of this bill's kept payment once it is known: the bill
 * is read again (a repeat is answered with the first answer, which may be
 * older than the bill), and a refusal names what came in since the press.
 */
export function useLostPaymentEnd(billId: string | null, end: LostPaymentEnd) {
  const state = useLostPayment(billId);
  const handled = useRef<LostState | null>(null);
  useEffect(() => {
    if (!billId || !state || state.kind === 'unknown' || handled.current === state) return;
    handled.current = state;
    if (state.kind === 'recorded') {
      loadBill(billId).then(end.show, () => end.show(state.bill));
      return;
    }
    if (state.code === 'NO_OPEN_SHIFT') end.noShift();
    const named = (bill: Bill | null) => {
      if (bill) end.show(bill);
      end.refused(state.payment.before);
    };
    loadBill(billId).then(named, () => named(null));
    // The callbacks change with every drawing; only a new outcome matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [billId, state]);
}

/** A payment of this bill without an answer, or what became of it. */
export function LostPaymentBox({ billId, showRefusal }: { billId: string; showRefusal: boolean }) {
  const state = useLostPayment(billId);
  if (!state) return null;
  if (state.kind === 'unknown') {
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
  if (state.kind === 'recorded') {
    return (
      <p className="lost-payment lost-payment--done" role="status">
        {recordedText(state.payment)}
      </p>
    );
  }
  return showRefusal ? (
    <p className="lost-payment lost-payment--refused" role="alert">
      {refusedText(state.payment, state.reason)}
    </p>
  ) : null;
}
