import type { DeliveryDetails } from '../../../../web/src/api/contract/index.ts';
import { BY_DISTANCE, type DeliveryFeeRecord } from './deliveryFees.ts';
import type { Restaurant } from './restaurant.ts';

const RULE_LABELS: Record<string, string> = { slabs: 'Distance slabs', per_km: 'Per km', zones: 'Delivery zones' };

export const distanceText = (metres: number) => `${(metres / 1000).toFixed(1)} km`;

/** How a delivery order's charge came about, as the order's delivery bar reads it. */
export function deliveryDetails(r: Restaurant, orderId: string, record: DeliveryFeeRecord | undefined = r.deliveryFees.get(orderId)): DeliveryDetails {
  const name = (id: string | null) => (id ? (r.staff.find((s) => s.id === id)?.fullName ?? '') : '');
  const shop = r.shopOrders.find((o) => o.orderId === orderId);
  if (!record) {
    return { feeMinor: 0, byDistance: false, distanceText: '', ruleLabel: '', discountMinor: 0, ruleFeeMinor: null, changes: [], directionsUrl: shop?.directionsUrl ?? '' };
  }
  const byDistance = BY_DISTANCE.includes(record.method);
  return {
    feeMinor: record.feeMinor,
    byDistance,
    distanceText: record.distanceM !== null ? distanceText(record.distanceM) : '',
    ruleLabel: RULE_LABELS[record.method] ?? '',
    discountMinor: record.discountMinor,
    ruleFeeMinor: record.ruleFeeMinor,
    changes: record.changes.map((c) => ({ fromMinor: c.fromMinor, toMinor: c.toMinor, by: name(c.byId), approvedBy: name(c.approvedById), reason: c.reason })),
    directionsUrl: shop?.directionsUrl ?? '',
  };
}
