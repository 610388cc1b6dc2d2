import { CircleAlert } from 'lucide-react';
import { formatMoney } from '../ui/money';
import type { LiveStaleQr } from './useStaleQr';
import './staleQr.css';

/** An old UPI QR that asks more than is due is still open at the main PC: the customer must not pay it. */
export function StaleQrWarning({ live, onRetry, named = false }: { live: LiveStaleQr; onRetry: () => void; named?: boolean }) {
  // Away from the bill's checkout the notice names the bill.
  const which = named ? `bill ${live.request.invoiceNumber}${live.request.place ? ` (${live.request.place})` : ''}` : 'this bill';
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>
          The customer display still asks {formatMoney(live.request.amountMinor)} for {which}. It must not be paid:{' '}
          {live.dueMinor > 0 ? `only ${formatMoney(live.dueMinor)} is due now.` : 'nothing is due now.'}
        </strong>
      </p>
      <p className="stale-qr__why">
        Cancelling that QR has not gone through yet: {live.failure} This station keeps trying.
      </p>
      <button type="button" className="secondary" onClick={onRetry}>
        Cancel that QR now
      </button>
    </div>
  );
}
