import { ClaimedQrNotice } from '../checkout/ClaimedQrNotice';
import { overAskText } from '../checkout/qrClaims';
import { StaleQrWarning } from '../checkout/StaleQrWarning';
import type { UpiRequest } from '../api/contract/upi';
import { CircleAlert } from 'lucide-react';
import type { WatchEntry } from './QrWatchProvider';
import './qrWatch.css';

/** The watched QRs that need the cashier, shown over whatever screen is open. */
export default function QrWatchNotices({
  entries,
  onRetry,
  onClosed,
  onDone,
}: {
  entries: [string, WatchEntry][];
  onRetry: () => void;
  onClosed: (billId: string, answer: UpiRequest) => void;
  onDone: (billId: string) => void;
}) {
  return (
    <aside className="qr-watch" aria-label="UPI QRs to check">
      {entries.map(([billId, entry]) => {
        switch (entry.kind) {
          case 'stale':
            return <StaleQrWarning key={billId} live={entry.live} onRetry={onRetry} named />;
          case 'claimedOver':
            return (
              <div key={billId} className="stale-qr" role="alert">
                <p className="stale-qr__head">
                  <CircleAlert size={18} aria-hidden="true" />
                  <strong>
                    Bill {entry.request.invoiceNumber}: the customer says they paid. {overAskText(entry.request.amountMinor, entry.dueMinor)}
                  </strong>
                </p>
              </div>
            );
          case 'settledClaim':
          case 'returnDue':
            return (
              <ClaimedQrNotice
                key={billId}
                request={entry.request}
                closedAsReceived={entry.kind === 'returnDue'}
                onClosed={(answer) => onClosed(billId, answer)}
                onDone={() => onDone(billId)}
              />
            );
        }
      })}
    </aside>
  );
}

