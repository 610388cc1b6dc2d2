import { Clock, ReceiptText } from 'lucide-react';
import type { BillRequest } from '../api/contract/billRequests';
import { useClock } from '../ui/dates';
import { formatMoney } from '../ui/money';
import { orderStatusLabel, requestAge, tableOf } from './requestText';

/** The drop-down list of the bill-request chip, in the order the requests came. */
export function BillRequestList({
  requests,
  error,
  busy,
  onAccept,
  onReject,
}: {
  requests: BillRequest[];
  error: string | null;
  busy: boolean;
  onAccept: (request: BillRequest) => void;
  onReject: (request: BillRequest) => void;
}) {
  const now = useClock();
  return (
    <section className="bill-requests__list" role="region" aria-label="Bill requests">
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      {requests.length === 0 && <p className="muted">No bill requests.</p>}
      {requests.map((r) => (
        <article key={r.id} className={`bill-request bill-request--${r.status}`}>
          <div className="bill-request__facts">
            <b>Table {tableOf(r)}</b>
            <span>Order #{r.orderNumber}</span>
            <span>From: {r.requestedByName}</span>
            <span className="bill-request__age">
              <Clock size={14} aria-hidden="true" /> {requestAge(r.requestedAt, now)}
            </span>
            <span>
              {r.itemCount} items · {formatMoney(r.amountMinor)}
            </span>
            <span className="muted bill-request__status">{r.status === 'accepted' ? `Being billed by ${r.acceptedByName ?? ''}` : orderStatusLabel(r.orderStatus)}</span>
          </div>
          <div className="bill-request__actions">
            <button type="button" disabled={busy} onClick={() => onAccept(r)}>
              <ReceiptText size={16} aria-hidden="true" /> OPEN &amp; GENERATE BILL
            </button>
            {r.status === 'pending' && (
              <button type="button" className="link-button" disabled={busy} onClick={() => onReject(r)}>
                Reject
              </button>
            )}
          </div>
        </article>
      ))}
    </section>
  );
}
