import type { KitchenCancelRequest } from '../api/contract';
import { cancelRequestWhere, minutesSince } from './cards';

export interface CancelRequestsProps {
  requests: KitchenCancelRequest[];
  stale: string | null;
  now: Date;
  canUpdate: boolean;
  /** Whether the answer to this request is on its way. */
  busy: (id: string) => boolean;
  onResolve: (request: KitchenCancelRequest, decision: 'accept' | 'reject') => void;
}

export function CancelRequests({ requests, stale, now, canUpdate, busy, onResolve }: CancelRequestsProps) {
  if (requests.length === 0 && stale === null) return null;
  return (
    <section className="kcancels" aria-label="Cancel requests">
      {stale !== null && (
        <p className="kcancels__stale" role="alert">
          Cancel requests could not be refreshed: {stale}
        </p>
      )}
      {requests.map((request) => (
        <article key={request.id} className="kcancel">
          <div className="kcancel__text">
            <p className="kcancel__title">
              Cancel {request.quantity} × {request.itemName}?
            </p>
            <p className="kcancel__where">{cancelRequestWhere(request)}</p>
            <p className="kcancel__reason">
              “{request.reason}” — {request.requestedByName}, {minutesSince(request.requestedAt, now)} min ago
            </p>
          </div>
          {canUpdate && (
            <div className="kcancel__buttons">
              <button type="button" className="kcancel__accept" disabled={busy(request.id)} onClick={() => onResolve(request, 'accept')}>
                Stopped — cancel it
              </button>
              <button type="button" className="kcancel__reject" disabled={busy(request.id)} onClick={() => onResolve(request, 'reject')}>
                Already made — keep it
              </button>
            </div>
          )}
        </article>
      ))}
    </section>
  );
}
