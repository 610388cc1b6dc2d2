import { useEffect, useRef, useState } from 'react';
import type { Bill } from '../api/contract/bills';
import { useSession } from '../api/session';
import { loadBill } from '../bills/api';
import { notRecordedText, openPaymentOf, SEEN_BUTTON, unnotedRefusalText, whoOf, type PaymentEntry } from '../owed/entries';
import { END_HOLD, END_HOLD_PERMISSION, WHO_MAY_END } from '../owed/holdEnded';
import { refusalNoted, useOwedEntries } from '../owed/record';
import { EndHoldDialog } from './EndHoldDialog';
import { RepeatActions } from './RepeatActions';
import { useRefusedBillClosed } from './refusalNow';
import { forgetLearned, outcomeOf, recordedText, refusalSeen, unknownText, type LostOutcome } from './lostPayments';
import { isFirstSend, isSending, usePaymentSends } from '../owed/sends';
import type { PaymentsAt } from './paymentAnswer';
import './lostPayment.css';

/** The bill's payments at a kept payment's press. */
export const paymentsAt = (entry: PaymentEntry): PaymentsAt & { id: string } => ({ id: entry.billId, payments: entry.before.map((id) => ({ id })) });

/**
 * The bill's kept payments as this station holds them: one not known yet, the
 * owner's refused one (`refused` once the disk holds it, `unnoted` while only
 * this page knows it), and what this page learned.
 */
export function useBillPayments(billId: string | null) {
  const entries = useOwedEntries();
  usePaymentSends();
  const { user } = useSession();
  if (!billId) return { open: null, refused: null, unnoted: null, outcome: null, sending: false, firstSend: false };
  const open = openPaymentOf(entries, billId);
  const mine =
    (entries.find((e) => e.kind === 'payment' && e.billId === billId && e.state === 'refused' && e.by.id === user.id) as PaymentEntry | undefined) ?? null;
  const noted = mine !== null && refusalNoted(mine.id);
  return {
    open,
    refused: noted ? mine : null,
    unnoted: noted ? null : mine,
    outcome: outcomeOf(billId),
    sending: open !== null && isSending(open.id),
    firstSend: open !== null && isFirstSend(open.id),
  };
}

export interface LostPaymentEnd {
  /** The bill as it is now, once the payment's outcome is known. */
  show: (bill: Bill) => void;
  /** The main PC refused the kept payment: the bill's payments as they stood at its press. */
  refused: (before: PaymentsAt & { id: string }) => void;
  /** The refusal was for want of an open shift. */
  noShift: () => void;
}

/**
 * Acts on the outcome of this bill's kept payment once it is known: the bill
 * is read again (a repeat is answered with the first answer, which may be
 * older than the bill), and a refusal names what came in since the press.
 */
export function useLostPaymentEnd(billId: string | null, end: LostPaymentEnd) {
  const { outcome, refused } = useBillPayments(billId);
  const ended: LostOutcome | null = outcome ?? (refused ? { kind: 'refused', entry: refused } : null);
  const handled = useRef<string | null>(null);
  const key = ended ? `${ended.kind}:${ended.entry.id}` : null;
  useEffect(() => {
    if (!billId || !ended || !key || handled.current === key) return;
    handled.current = key;
    if (ended.kind === 'recorded') {
      loadBill(billId).then(end.show, () => end.show(ended.bill));
      return;
    }
    if (ended.entry.code === 'NO_OPEN_SHIFT') end.noShift();
    const named = (bill: Bill | null) => {
      if (bill) end.show(bill);
      end.refused(paymentsAt(ended.entry));
    };
    loadBill(billId).then(named, () => named(null));
    // The callbacks change with every drawing; only a new outcome matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [billId, key]);
}

/**
 * A kept payment of this bill whose outcome is not known, or what became of
 * it: a refusal kept for its presser is said here with its "Seen", and only
 * that press ends it.
 */
export function LostPaymentBox({ billId }: { billId: string }) {
  const { open, refused, unnoted, outcome, sending, firstSend } = useBillPayments(billId);
  const { user, can } = useSession();
  const me = whoOf(user);
  const [ending, setEnding] = useState<PaymentEntry | null>(null);
  if (open) {
    const mine = open.by.id === me.id;
    return (
      <div className="lost-payment" role="alert">
        <p>{unknownText(open, me, sending, firstSend)}</p>
        {mine && <RepeatActions entry={open} />}
        {/* Another person's payment that may not come back: a manager may end its hold. */}
        {!mine &&
          !sending &&
          (can(END_HOLD_PERMISSION) ? (
            <button type="button" className="secondary" onClick={() => setEnding(open)}>
              {END_HOLD}
            </button>
          ) : (
            <p>{WHO_MAY_END}</p>
          ))}
        {ending && ending.id === open.id && <EndHoldDialog entry={ending} onClose={() => setEnding(null)} />}
      </div>
    );
  }
  if (outcome?.kind === 'recorded') {
    return (
      <p className="lost-payment lost-payment--done" role="status">
        {recordedText(outcome.entry)}
      </p>
    );
  }
  if (unnoted) {
    return (
      <p className="lost-payment" role="alert">
        {unnotedRefusalText(unnoted)}
      </p>
    );
  }
  return refused ? <RefusedBox billId={billId} refused={refused} /> : null;
}

/** A refusal kept for its presser, worded from the bill as it is now, with its "Seen". */
function RefusedBox({ billId, refused }: { billId: string; refused: PaymentEntry }) {
  const closed = useRefusedBillClosed(refused);
  return (
    <div className="lost-payment lost-payment--refused" role="alert">
      <p>{notRecordedText(refused, closed)}</p>
      <button
        type="button"
        className="secondary"
        onClick={() => {
          forgetLearned(billId);
          refusalSeen(refused.id);
        }}
      >
        {SEEN_BUTTON}
      </button>
    </div>
  );
}
