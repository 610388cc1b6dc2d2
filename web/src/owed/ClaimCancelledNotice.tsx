import { CircleAlert } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import { useSession } from '../api/session';
import { formatMoney } from '../ui/money';
import { billName, whoOf, type QrEntry } from './entries';
import { cameInReturn, qrDone } from './qrEntries';
import '../checkout/staleQr.css';

export const claimCancelledText = (entry: QrEntry) =>
  `The customer said they paid the UPI QR of ${formatMoney(entry.amountMinor)} for ${billName(entry)}, and that QR was then cancelled. Check the bank: did the money come?`;

/**
 * A QR the customer said they paid went before it was verified: only the
 * cashier can see the bank. Money that came is not on the bill: it goes back.
 */
export function ClaimCancelledNotice({ entry }: { entry: QrEntry }) {
  const { user } = useSession();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const decide = (came: boolean) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    const step = came ? cameInReturn({ id: entry.upiId, billId: entry.billId, invoiceNumber: entry.invoiceNumber, place: entry.place, amountMinor: entry.amountMinor }, whoOf(user)) : qrDone(entry);
    step.catch((failure) => setError(errorText(failure))).finally(() => setBusy(false));
  };
  return (
    <div className="stale-qr claimed-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{claimCancelledText(entry)}</strong>
      </p>
      {error && <p className="error-text">{error}</p>}
      <div className="claimed-qr__actions">
        <button type="button" className="secondary" disabled={busy} onClick={() => decide(false)}>
          Not received
        </button>
        <button type="button" className="secondary" disabled={busy} onClick={() => decide(true)}>
          It came in
        </button>
      </div>
    </div>
  );
}
