import { useCallback, useEffect, useRef, useState } from 'react';
import { REQUEST_LIMIT_MS } from '../api/constants';
import { finishingText, recordedForBillText, type PaymentEntry } from './entries';
import { keptAtSignOutText } from './KeptAtSignIn';
import { owedEntries } from './record';
import { onPaymentEnded, paymentsOnTheirWay, paymentsSettled, usePaymentSends } from './sends';
import { signedIn } from './signedIn';

/**
 * A sign-out waits for this station's payments on their way (a first send
 * and its own repeat), at most as long as a request may take: their answer
 * comes in the session that sent them, so a refusal is kept for its presser
 * and a payment without an answer is kept as before. `end` then signs out,
 * told what was recorded meanwhile; nothing when the session ended by itself.
 */
export function useSignOutAfterPayments(end: (notice?: string) => void, session: unknown) {
  const [waiting, setWaiting] = useState<unknown>(null);
  const busy = useRef(false);
  const current = useRef(session);
  useEffect(() => {
    current.current = session;
  }, [session]);

  const signOut = useCallback(() => {
    const started = current.current;
    if (paymentsOnTheirWay().length === 0) {
      end(keptHere() ?? undefined);
      return;
    }
    if (busy.current) return;
    busy.current = true;
    setWaiting(started);
    const recorded: PaymentEntry[] = [];
    const off = onPaymentEnded((entry, kind) => {
      if (kind === 'recorded') recorded.push(entry);
    });
    void paymentsSettled(REQUEST_LIMIT_MS).then(() => {
      off();
      busy.current = false;
      setWaiting(null);
      if (current.current !== started) return;
      const told = [...recorded.map(recordedForBillText), keptHere()].filter((text) => text !== null);
      end(told.length > 0 ? told.join(' ') : undefined);
    });
  }, [end]);

  return { signOut, finishing: waiting !== null && waiting === session ? <SigningOut /> : null };
}

/** The money the person signing out leaves kept at this till, said as settled only here. */
function keptHere(): string | null {
  const who = signedIn();
  return who ? keptAtSignOutText(who, owedEntries()) : null;
}

/** Over the screen while a sign-out waits for payments on their way. */
function SigningOut() {
  usePaymentSends();
  const onTheirWay = paymentsOnTheirWay();
  return (
    <div className="dialog-backdrop">
      <div className="dialog signing-out" role="alertdialog" aria-modal="true" aria-label="Signing out">
        <div className="dialog__header">
          <h2>Signing out</h2>
        </div>
        <div className="dialog__body" role="status">
          {onTheirWay.map((e) => (
            <p key={e.id}>{finishingText(e)}</p>
          ))}
        </div>
      </div>
    </div>
  );
}
