import { ClaimedQrNotice } from '../checkout/ClaimedQrNotice';
import { overAskText } from '../checkout/qrClaims';
import { StaleQrWarning } from '../checkout/StaleQrWarning';
import type { UpiRequest } from '../api/contract/upi';
import { formatMoney } from '../ui/money';
import { CircleAlert } from 'lucide-react';
import { NoticeDock } from './NoticeDock';
import type { WatchEntry } from './QrWatchProvider';

/** The bill as the folded bar names it: its table or box, else its number. */
const billName = (q: Pick<UpiRequest, 'invoiceNumber' | 'place'>) => q.place || `bill ${q.invoiceNumber}`;

/** The folded bar's line of a watched QR: the amount first, then the bill. */
export function watchLine(entry: WatchEntry): string {
  switch (entry.kind) {
    case 'stale':
      return `Old QR ${formatMoney(entry.live.request.amountMinor)} must not be paid · ${billName(entry.live.request)}`;
    case 'claimedOver':
      return `Return ${formatMoney(entry.request.amountMinor - entry.dueMinor)} once the bank shows it · ${billName(entry.request)}`;
    case 'settledClaim':
      return `Check the bank for ${formatMoney(entry.request.amountMinor)} · ${billName(entry.request)} is settled`;
    case 'returnDue':
      return `Return ${formatMoney(entry.request.amountMinor)} to the customer · ${billName(entry.request)}`;
  }
}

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
  const notices = entries.map(([billId, entry]) => {
    let node;
    switch (entry.kind) {
      case 'stale':
        node = <StaleQrWarning live={entry.live} onRetry={onRetry} named />;
        break;
      case 'claimedOver':
        node = (
          <div className="stale-qr" role="alert">
            <p className="stale-qr__head">
              <CircleAlert size={18} aria-hidden="true" />
              <strong>
                Bill {entry.request.invoiceNumber}: the customer says they paid. {overAskText(entry.request.amountMinor, entry.dueMinor)}
              </strong>
            </p>
          </div>
        );
        break;
      case 'settledClaim':
      case 'returnDue':
        node = (
          <ClaimedQrNotice
            request={entry.request}
            closedAsReceived={entry.kind === 'returnDue'}
            onClosed={(answer) => onClosed(billId, answer)}
            onDone={() => onDone(billId)}
          />
        );
        break;
    }
    // A notice of another kind for the same bill is a new one to see.
    return { key: `${billId}:${entry.kind}`, short: watchLine(entry), node };
  });
  return <NoticeDock label="UPI QRs to check" notices={notices} />;
}
