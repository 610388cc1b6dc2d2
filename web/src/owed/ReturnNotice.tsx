import { CircleAlert } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import { formatMoney } from '../ui/money';
import type { ReturnEntry } from './entries';
import { returned } from './qrEntries';
import '../checkout/staleQr.css';

/** What a return entry says. */
export function returnText(entry: ReturnEntry): string {
  if (entry.reason === 'overAsk' && entry.askedMinor !== undefined && entry.dueMinor !== undefined) {
    return `Bill ${entry.invoiceNumber}: its UPI QR asked ${formatMoney(entry.askedMinor)}; only ${formatMoney(entry.dueMinor)} was due. Return ${formatMoney(entry.amountMinor)} to the customer.`;
  }
  return `Bill ${entry.invoiceNumber}: QR closed as received. Return ${formatMoney(entry.amountMinor)} to the customer: that payment is not on the bill.`;
}

/** Money to give back stays said until the cashier says it went back. */
export function ReturnNotice({ entry }: { entry: ReturnEntry }) {
  const [error, setError] = useState<string | null>(null);
  const done = () => {
    setError(null);
    returned(entry).catch((failure) => setError(errorText(failure)));
  };
  return (
    <div className="stale-qr claimed-qr" role="alert">
      <p className="stale-qr__head">
        <CircleAlert size={18} aria-hidden="true" />
        <strong>{returnText(entry)}</strong>
      </p>
      {error && <p className="error-text">{error}</p>}
      <button type="button" className="secondary" onClick={done}>
        Returned
      </button>
    </div>
  );
}
