import { CircleAlert } from 'lucide-react';
import { useSession } from '../api/session';
import { ClaimedQrNotice } from '../checkout/ClaimedQrNotice';
import { forgetOutcome, isSending, recordedText, refusalSeen, refusedText, REPEAT_BUTTON, repeatPayment, unknownText } from '../checkout/lostPayments';
import { overAskText } from '../checkout/qrClaims';
import { StaleQrWarning } from '../checkout/StaleQrWarning';
import { formatMoney } from '../ui/money';
import { ClaimCancelledNotice } from './ClaimCancelledNotice';
import { billTitle, whoOf, type PaymentEntry } from './entries';
import { claimClosed } from './qrEntries';
import { ReturnNotice } from './ReturnNotice';
import type { ShownNotice } from './shownNotices';
import '../cashier/qrWatch.css';
import '../checkout/staleQr.css';

/** A kept payment of the signed-in person, away from its bill's checkout. */
function PaymentNotice({ entry }: { entry: PaymentEntry }) {
  const me = whoOf(useSession().user);
  if (entry.state === 'refused') {
    return (
      <div className="stale-qr" role="alert">
        <p className="stale-qr__head">
          <CircleAlert size={18} aria-hidden="true" />
          <strong>
            {billTitle(entry)}: {refusedText(entry, entry.why ?? '')}
          </strong>
        </p>
        <button type="button" className="secondary" onClick={() => refusalSeen(entry.id)}>
          OK
        </button>
      </div>
    );
  }
  const sending = isSending(entry.id);
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>
          {billTitle(entry)}: {unknownText(entry, me, sending)}
        </strong>
      </p>
      {!sending && (
        <button type="button" className="secondary" onClick={() => void repeatPayment(entry.id)}>
          {REPEAT_BUTTON}
        </button>
      )}
    </div>
  );
}

/** One line that still names the bill and the amount, for where there is no room for the whole notice. */
export function shortText(shown: ShownNotice): string {
  switch (shown.kind) {
    case 'qr':
      return `Bill ${shown.entry.invoiceNumber}: UPI QR of ${formatMoney(shown.entry.amountMinor)} to check`;
    case 'claimCancelled':
      return `Bill ${shown.entry.invoiceNumber}: did ${formatMoney(shown.entry.amountMinor)} come in?`;
    case 'return':
      return `Bill ${shown.entry.invoiceNumber}: return ${formatMoney(shown.entry.amountMinor)}`;
    case 'payment':
      return `Bill ${shown.entry.invoiceNumber}: ${shown.entry.text} ${shown.entry.state === 'refused' ? 'not recorded' : 'not known yet'}`;
    case 'outcome':
      return `Bill ${shown.outcome.entry.invoiceNumber}: ${shown.outcome.entry.text} ${shown.outcome.kind === 'recorded' ? 'recorded' : 'not recorded'}`;
  }
}

function Notice({ shown, onRetry }: { shown: ShownNotice; onRetry: () => void }) {
  const me = whoOf(useSession().user);
  switch (shown.kind) {
    case 'qr': {
      const { notice, entry } = shown;
      if (notice.kind === 'stale') return <StaleQrWarning live={notice.live} onRetry={onRetry} named />;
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

const keyOf = (shown: ShownNotice) => (shown.kind === 'outcome' ? `outcome:${shown.outcome.entry.id}` : `${shown.kind}:${shown.entry.id}`);

/** What the station still owes and needs the cashier for, said over whatever screen is open. */
export default function OwedNotices({ shown, trouble, onRetry }: { shown: ShownNotice[]; trouble: string | null; onRetry: () => void }) {
  return (
    <aside className="qr-watch" aria-label="Money to check">
      {trouble && (
        <p className="stale-qr" role="alert">
          {trouble}
        </p>
      )}
      {shown.map((s) => (
        <Notice key={keyOf(s)} shown={s} onRetry={onRetry} />
      ))}
    </aside>
  );
}
