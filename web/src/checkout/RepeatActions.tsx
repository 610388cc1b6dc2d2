import { useState } from 'react';
import { errorText } from '../api/client';
import { useBillNow } from '../owed/billNow';
import type { PaymentEntry } from '../owed/entries';
import { isSending, isStopped, usePaymentSends } from '../owed/sends';
import { GIVEN_BACK, moneyGivenBack, REPEAT_BUTTON, repeatPayment, SEND_IT_AGAIN, sincePress, sincePressText } from './lostPayments';

type Act = (step: () => Promise<void>, failed?: () => void) => void;

/**
 * The choice for a payment stopped on its way, with what the bill holds
 * since its press: the main PC may hold the payment itself. "The money was
 * given back" waits for the bill to be read.
 */
function StoppedChoice({ entry, className, act }: { entry: PaymentEntry; className?: string; act: Act }) {
  const { bill, error, readAgain } = useBillNow(entry.billId);
  const since = bill ? sincePress(entry, bill) : null;
  let text = 'Reading what the bill holds since your press…';
  if (since) text = sincePressText(since);
  else if (error) text = `What the bill holds since your press could not be read: ${error}`;
  return (
    <>
      <p className="lost-payment__since">{text}</p>
      {/* Kept together where a narrow place puts the buttons on rows of their own. */}
      <div className="lost-payment__actions">
        {error && !since && (
          <button type="button" className="secondary" onClick={readAgain}>
            Read the bill again
          </button>
        )}
        <button type="button" className={className} onClick={() => act(() => repeatPayment(entry.id, undefined, true))}>
          {SEND_IT_AGAIN}
        </button>
        {/* Ends it only with what the bill holds since the press shown; what it could not do reads the bill again. */}
        <button type="button" className="secondary" disabled={!since} onClick={() => since && act(() => moneyGivenBack(entry.id, since.map((p) => p.id)), readAgain)}>
          {GIVEN_BACK}
        </button>
      </div>
    </>
  );
}

/**
 * What the presser of a kept payment can do while its outcome is not known
 * and it is not on its way: send the same payment again, or, for one
 * stopped on its way, decide between sending it again and saying its money
 * was given back.
 */
export function RepeatActions({ entry, className }: { entry: PaymentEntry; className?: string }) {
  usePaymentSends();
  const [error, setError] = useState<string | null>(null);
  const act: Act = (step, failed) => {
    setError(null);
    step().catch((failure) => {
      setError(errorText(failure));
      failed?.();
    });
  };
  // The buttons go while it is on its way; what a press could not do stays said.
  const sending = isSending(entry.id);
  return (
    <>
      {error && <p className="error-text">{error}</p>}
      {sending ? null : isStopped(entry) ? (
        <StoppedChoice entry={entry} className={className} act={act} />
      ) : (
        <button type="button" className={className} onClick={() => act(() => repeatPayment(entry.id))}>
          {REPEAT_BUTTON}
        </button>
      )}
    </>
  );
}
