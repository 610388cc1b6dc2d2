import type { DeliveryDetails } from '../api/contract/deliveryFee';
import { formatMoney } from '../ui/money';
import { DirectionsLink } from './DirectionsLink';
import './delivery.css';

/** How the delivery charge came about: the distance and its rule, the last change by hand, the directions. */
export function DeliveryFacts({ details, directions = true }: { details: DeliveryDetails; directions?: boolean }) {
  const last = details.changes.at(-1);
  const ruleDiffers = details.byDistance && details.ruleFeeMinor !== null && details.ruleFeeMinor !== details.feeMinor;
  return (
    <div className="delivery-facts" role="group" aria-label="Delivery charge details">
      {details.byDistance && (
        <p>
          <b>{details.distanceText}</b> by road
          {details.ruleLabel && <span className="muted"> · {details.ruleLabel}</span>}
          {details.discountMinor !== 0 && <span className="muted"> · delivery discount {formatMoney(details.discountMinor)}</span>}
        </p>
      )}
      {last && (
        <p>
          <span className="delivery-facts__badge">Set by hand</span> {formatMoney(last.fromMinor)} → {formatMoney(last.toMinor)} by {last.by}
          {last.approvedBy && `, approved by ${last.approvedBy}`}: {last.reason}
          {ruleDiffers && <span className="muted"> (the rule gave {formatMoney(details.ruleFeeMinor!)})</span>}
        </p>
      )}
      {directions && details.directionsUrl && (
        <p>
          <DirectionsLink url={details.directionsUrl} />
        </p>
      )}
    </div>
  );
}
