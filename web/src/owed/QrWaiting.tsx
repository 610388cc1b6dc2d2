import { CircleAlert } from 'lucide-react';
import { StaleQrWarning } from '../checkout/StaleQrWarning';
import { formatMoney } from '../ui/money';
import type { StaleQr, WaitingQr } from './qrNotices';
import '../checkout/staleQr.css';

/** Which QR still asks too much, and who cancels it. */
export function waitingText(n: WaitingQr, who: string | null): { head: string; why: string } {
  const q = n.request;
  return {
    head: `The customer display still asks ${formatMoney(q.amountMinor)} for bill ${q.invoiceNumber}${q.place ? ` (${q.place})` : ''}. It must not be paid: ${
      n.dueMinor > 0 ? `only ${formatMoney(n.dueMinor)} is due now.` : 'nothing is due now.'
    }`,
    why: `${who ? `${who} may not cancel that QR` : 'Nobody is signed in to cancel that QR'}: the next cashier's sign-in here cancels it before anything else.`,
  };
}

/** A QR that asks more than is due while nobody signed in here may cancel it. */
export function QrWaitingNotice({ notice, who }: { notice: WaitingQr; who: string | null }) {
  const { head, why } = waitingText(notice, who);
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{head}</strong>
      </p>
      <p className="stale-qr__why">{why}</p>
    </div>
  );
}

// Only a session that may cancel has a QR whose cancel did not go through.
const cancelNow = () => void import('./qrRound').then((m) => m.runQrRound(() => 'cancel'));

/** Every such QR, on a screen without the station's notice dock (the sign-in page, the kitchen screen). */
export default function QrsWaiting({ notices, who, className }: { notices: (WaitingQr | StaleQr)[]; who: string | null; className?: string }) {
  return (
    <div className={className}>
      {notices.map((n) =>
        n.kind === 'waiting' ? (
          <QrWaitingNotice key={n.request.id} notice={n} who={who} />
        ) : (
          <StaleQrWarning key={n.live.request.id} live={n.live} onRetry={cancelNow} named />
        ),
      )}
    </div>
  );
}
