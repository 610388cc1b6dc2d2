import { CircleAlert } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import type { UpiRequest } from '../api/contract/upi';
import { writeOrRecheck } from '../api/lostAnswer';
import { CAME_IN, NOT_RECEIVED, settledClaimText } from './qrClaims';
import { cancelUpi, failUpi, loadUpiRequest } from './upiApi';
import './staleQr.css';

/**
 * A QR the customer says they paid while the bill was settled another way:
 * only the cashier can see the bank, so nothing closes it but a press here.
 * Closed as received, its money goes back (the caller keeps that as due).
 */
export function ClaimedQrNotice({ request, onClosed }: { request: UpiRequest; onClosed: (answer: UpiRequest) => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const close = async (received: boolean) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    const status = received ? 'cancelled' : 'failed';
    try {
      const answer = await writeOrRecheck(
        () => (received ? cancelUpi(request, CAME_IN) : failUpi(request, NOT_RECEIVED)),
        async () => {
          const now = await loadUpiRequest(request.billId);
          return now?.id === request.id && now.status === status ? now : null;
        },
        { maybe: 'the QR may have been closed', check: 'Look at the bill’s QR before you press again.' },
      );
      onClosed(answer);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="stale-qr claimed-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{settledClaimText(request)}</strong>
      </p>
      {error && <p className="error-text">{error}</p>}
      <div className="claimed-qr__actions">
        <button type="button" className="secondary" disabled={busy} onClick={() => void close(false)}>
          Not received
        </button>
        <button type="button" className="secondary" disabled={busy} onClick={() => void close(true)}>
          It came in
        </button>
      </div>
    </div>
  );
}
