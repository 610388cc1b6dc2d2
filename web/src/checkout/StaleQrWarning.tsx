import { CircleAlert } from 'lucide-react';
import { formatMoney } from '../ui/money';
import type { LiveStaleQr } from './useStaleQr';

/** An old UPI QR that asks more than is due is still open at the main PC: the customer must not pay it. */
export function StaleQrWarning({ live, onRetry }: { live: LiveStaleQr; onRetry: () => void }) {
  return (
    <div className="stale-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>
          The customer display still asks {formatMoney(live.request.amountMinor)} for this bill. It must not be paid:{' '}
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
