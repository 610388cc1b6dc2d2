import { CircleAlert } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import { useSession } from '../api/session';
import { ClaimedQrNotice } from '../checkout/ClaimedQrNotice';
import { forgetOutcome, recordedText, refusedText, unknownText } from '../checkout/lostPayments';
import { RepeatActions } from '../checkout/RepeatActions';
import { useRefusedBillClosed } from '../checkout/refusalNow';
import { overAskText } from '../checkout/qrClaims';
import { StaleQrWarning } from '../checkout/StaleQrWarning';
import { NoticeDock } from '../cashier/NoticeDock';
import { formatMoney } from '../ui/money';
import { ClaimCancelledNotice } from './ClaimCancelledNotice';
import { QrWaitingNotice } from './QrWaiting';
import { holdText } from './holds';
import { refusalNoted, useOwedReadable } from './record';
import { billTitle, newQrText, notRecordedText, SEEN_BUTTON, unnotedRefusalText, whoOf, type BillRef, type EndedEntry, type NewQrEntry, type PaymentEntry } from './entries';
import { isQrAskOnItsWay, useQrAsks } from './qrAsks';
import { useBillNow } from './billNow';
import { endedHead, endedText, endSeen } from './holdEnded';
import { claimClosed } from './qrEntries';
import { ReturnNotice } from './ReturnNotice';
import { isFirstSend, isSending } from './sends';
import type { ShownNotice } from './shownNotices';
import '../checkout/staleQr.css';

/** A kept payment of the signed-in person, away from its bill's checkout. */
function PaymentNotice({ entry }: { entry: PaymentEntry }) {
  const me = whoOf(useSession().user);
  if (entry.state === 'refused' && !refusalNoted(entry.id)) {
    // Not on disk yet: the main PC's words, nothing asked of the cashier.
    return (
      <div className="stale-qr" role="alert">
        <p className="stale-qr__head">
          <CircleAlert size={18} aria-hidden="true" />
          <strong>{unnotedRefusalText(entry)}</strong>
        </p>
      </div>
    );
  }
  if (entry.state === 'refused') return <RefusalNotice entry={entry} />;
  const sending = isSending(entry.id);
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>
          {billTitle(entry)}: {unknownText(entry, me, sending, isFirstSend(entry.id))}
        </strong>
      </p>
      <RepeatActions entry={entry} className="secondary" />
    </div>
  );
}

/** A refusal its presser has not seen, worded from the bill as it is now. */
function RefusalNotice({ entry }: { entry: PaymentEntry }) {
  const closed = useRefusedBillClosed(entry);
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{notRecordedText(entry, closed)}</strong>
      </p>
      <button type="button" className="secondary" onClick={() => forgetOutcome(entry.billId)}>
        {SEEN_BUTTON}
      </button>
    </div>
  );
}

/**
 * The presser's payment whose hold an owner or a manager ended, with the bill
 * as the main PC holds it now: said until they have seen it.
 */
function EndedNotice({ entry }: { entry: EndedEntry }) {
  const [error, setError] = useState<string | null>(null);
  const { bill, error: unread, readAgain } = useBillNow(entry.billId);
  const seen = () => {
    setError(null);
    endSeen(entry).catch((failure) => setError(errorText(failure)));
  };
  let text = `${endedHead(entry)}; reading what the bill holds now…`;
  if (bill) text = endedText(entry, bill);
  else if (unread) text = `${endedHead(entry)}; what the bill holds now could not be read: ${unread}`;
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{text}</strong>
      </p>
      {error && <p className="error-text">{error}</p>}
      <div className="claimed-qr__actions">
        {unread && (
          <button type="button" className="secondary" onClick={readAgain}>
            Read the bill again
          </button>
        )}
        {/* Seen once what the bill holds has been said. */}
        <button type="button" className="secondary" disabled={!bill} onClick={seen}>
          {SEEN_BUTTON}
        </button>
      </div>
    </div>
  );
}

/** A QR asked for here that may have been made, away from its bill's checkout. */
function NewQrNotice({ entry }: { entry: NewQrEntry }) {
  useQrAsks();
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>
          {billTitle(entry)}: {newQrText(entry, isQrAskOnItsWay(entry.id))}
        </strong>
      </p>
    </div>
  );
}

/** The bill as the folded bar names it: its table or box, else its number. */
const placeOf = (ref: BillRef) => ref.place || `bill ${ref.invoiceNumber}`;

/** The folded bar's line of a notice: the amount first, then the bill. */
export function shortText(shown: ShownNotice): string {
  switch (shown.kind) {
    case 'qr': {
      const { notice, entry } = shown;
      if (notice.kind === 'stale') return `Old QR ${formatMoney(notice.live.request.amountMinor)} must not be paid · ${placeOf(entry)}`;
      if (notice.kind === 'waiting') return `Old QR ${formatMoney(notice.request.amountMinor)} must not be paid · ${placeOf(entry)}`;
      if (notice.kind === 'claimedOver') return `Return ${formatMoney(notice.request.amountMinor - notice.dueMinor)} once the bank shows it · ${placeOf(entry)}`;
      return `Check the bank for ${formatMoney(notice.request.amountMinor)} · ${placeOf(entry)} is settled`;
    }
    case 'claimCancelled':
      return `Did ${formatMoney(shown.entry.amountMinor)} come in? Check the bank · ${placeOf(shown.entry)}`;
    case 'return':
      return `Return ${formatMoney(shown.entry.amountMinor)} to the customer · ${placeOf(shown.entry)}`;
    case 'payment': {
      const { entry } = shown;
      const state = entry.state !== 'refused' ? 'may not be recorded' : refusalNoted(entry.id) ? 'not recorded' : 'answer not noted yet';
      return `${entry.text} ${state} · ${placeOf(entry)}`;
    }
    case 'outcome':
      return `${shown.outcome.entry.text} ${shown.outcome.kind === 'recorded' ? 'recorded' : 'not recorded'} · ${placeOf(shown.outcome.entry)}`;
    case 'ended':
      return `${shown.entry.text}: hold ended by ${shown.entry.endedBy.name} · ${placeOf(shown.entry)}`;
    case 'newQr':
      return `UPI QR ${formatMoney(shown.entry.amountMinor)} may have been made · ${placeOf(shown.entry)}`;
  }
}

function Notice({ shown, onRetry }: { shown: ShownNotice; onRetry: () => void }) {
  const me = whoOf(useSession().user);
  switch (shown.kind) {
    case 'qr': {
      const { notice, entry } = shown;
      if (notice.kind === 'stale') return <StaleQrWarning live={notice.live} onRetry={onRetry} named />;
      if (notice.kind === 'waiting') return <QrWaitingNotice notice={notice} who={me.name} />;
      if (notice.kind === 'settledClaim') return <ClaimedQrNotice request={notice.request} onClosed={(answer) => void claimClosed(answer, me).catch(() => undefined)} />;
      return (
        <div className="stale-qr" role="alert">
          <p className="stale-qr__head">
            <CircleAlert size={18} aria-hidden="true" />
            <strong>
              Bill {entry.invoiceNumber}: the customer says they paid. {overAskText(notice.request.amountMinor, notice.dueMinor)}
            </strong>
          </p>
        </div>
      );
    }
    case 'claimCancelled':
      return <ClaimCancelledNotice entry={shown.entry} />;
    case 'return':
      return <ReturnNotice entry={shown.entry} />;
    case 'payment':
      return <PaymentNotice entry={shown.entry} />;
    case 'ended':
      return <EndedNotice entry={shown.entry} />;
    case 'newQr':
      return <NewQrNotice entry={shown.entry} />;
    case 'outcome': {
      const { outcome } = shown;
      const text = outcome.kind === 'recorded' ? recordedText(outcome.entry) : refusedText(outcome.entry, outcome.entry.why ?? '');
      return (
        <div className={outcome.kind === 'recorded' ? 'stale-qr stale-qr--done' : 'stale-qr'} role={outcome.kind === 'recorded' ? 'status' : 'alert'}>
          <p className="stale-qr__head">
            <strong>
              Bill {outcome.entry.invoiceNumber}: {text}
            </strong>
          </p>
          <button type="button" className="secondary" onClick={() => forgetOutcome(outcome.entry.billId)}>
            OK
          </button>
        </div>
      );
    }
  }
}

/** A notice of another kind for the same entry is a new one to see. */
function keyOf(shown: ShownNotice): string {
  if (shown.kind === 'outcome') return `outcome:${shown.outcome.entry.id}`;
  if (shown.kind === 'qr') return `qr:${shown.entry.id}:${shown.notice.kind}`;
  return `${shown.kind}:${shown.entry.id}`;
}

/** What the station still owes and needs the cashier for, said over whatever screen is open. */
export default function OwedNotices({ shown, trouble, onRetry }: { shown: ShownNotice[]; trouble: string | null; onRetry: () => void }) {
  const notices = shown.map((s) => ({ key: keyOf(s), short: shortText(s), node: <Notice shown={s} onRetry={onRetry} /> }));
  const { why: unreadable } = useOwedReadable();
  if (unreadable) {
    // Nothing it holds is known: no money is taken at this station until it reads.
    notices.unshift({
      key: 'unreadable',
      short: 'No money is taken here: the record of money owed cannot be read',
      node: (
        <p className="stale-qr" role="alert">
          {holdText({ kind: 'unreadable', why: unreadable })}
        </p>
      ),
    });
  } else if (trouble) {
    notices.unshift({
      key: 'trouble',
      short: "The station's record of money owed has a fault",
      node: (
        <p className="stale-qr" role="alert">
          {trouble}
        </p>
      ),
    });
  }
  return <NoticeDock label="Money to check" notices={notices} />;
}
