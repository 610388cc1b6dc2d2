import type { Restaurant } from '../model/restaurant.ts';

/**
 * Saffron Table charges delivery by road distance; an order made at the
 * counter has none, so its charge is typed, up to ₹300, and a charge typed by
 * someone below a manager needs the manager's approval.
 */
export function seedDeliveryCharge(r: Restaurant): void {
  r.deliveryCharge = { distanceRule: true, allowed: true, needsApproval: true, approvalPermission: 'delivery.fee_override', maxFeeMinor: 30_000, flatFeeMinor: 3000 };
}
