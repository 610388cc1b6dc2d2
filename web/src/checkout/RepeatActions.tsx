import { useState } from 'react';
import { errorText } from '../api/client';
import type { PaymentEntry } from '../owed/entries';
import { isSending, isStopped, usePaymentSends } from '../owed/sends';
import { GIVEN_BACK, moneyGivenBack, REPEAT_BUTTON, repeatPayment, SEND_IT_AGAIN } from './lostPayments';

/**
 * What the presser of a kept payment can do while its outcome is not known
 * and it is not on its way: send the same payment again, or, for one
 * stopped on its way, decide between sending it again and saying its money
 * was given back.
 */
export function RepeatActions({ entry, className }: { entry: PaymentEntry; className?: string }) {
  usePaymentSends();
  const [error, setError] = useState<string | null>(null);
  const act = (step: () => Promise<void>) => {
    setError(null);
    step().catch((failure) => setError(errorText(failure)));
  };
  // The buttons go while it is on its way; what a press could not do stays said.
  const sending = isSending(entry.id);
  return (
    <>
      {error && <p className="error-text">{error}</p>}
      {sending ? null : isStopped(entry) ? (
        <>
          <button type="button" className={className} onClick={() => act(() => repeatPayment(entry.id, undefined, true))}>
            {SEND_IT_AGAIN}
          </button>
          <button type="button" className="secondary" onClick={() => act(() => moneyGivenBack(entry.id))}>
            {GIVEN_BACK}
          </button>
        </>
      ) : (
        <button type="button" className={className} onClick={() => act(() => repeatPayment(entry.id))}>
          {REPEAT_BUTTON}
        </button>
      )}
    </>
  );
}
