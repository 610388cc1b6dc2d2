/**
 * The delivery charge of a delivery order: how it was priced, what the rule
 * gave, what is charged now, and every change made by hand.
 */

/**
 * How the charge was set: by road distance through one of the restaurant's
 * rules ("slabs", "per_km", "zones"), the flat charge ("flat"), or typed at
 * the counter for an order that has no road distance ("counter").
 */
export type DeliveryFeeMethod = 'slabs' | 'per_km' | 'zones' | 'flat' | 'counter';

export interface DeliveryFeeChange {
  at: number;
  fromMinor: number;
  toMinor: number;
  byId: string;
  approvedById: string | null;
  /** "switch": set while switching the order to Delivery; "order": changed on the order. */
  via: 'order' | 'switch';
  reason: string;
}

export interface DeliveryFeeRecord {
  orderId: string;
  method: DeliveryFeeMethod;
  /** Road distance in metres; null when the order has none (made at the counter). */
  distanceM: number | null;
  /** What the distance rule gave; null without a rule. */
  ruleFeeMinor: number | null;
  /** The charge on the order now. */
  feeMinor: number;
  discountMinor: number;
  /** Oldest first. */
  changes: DeliveryFeeChange[];
}

export const BY_DISTANCE: readonly DeliveryFeeMethod[] = ['slabs', 'per_km', 'zones'];

/** The distance bands of the report (metres, upper bound exclusive). */
export const DISTANCE_BANDS: readonly { label: string; below: number }[] = [
  { label: 'Up to 2 km', below: 2000 },
  { label: '2–5 km', below: 5000 },
  { label: '5–8 km', below: 8000 },
  { label: 'Over 8 km', below: Infinity },
];

export function bandOf(distanceM: number | null): string {
  if (distanceM === null) return 'No road distance';
  return DISTANCE_BANDS.find((b) => distanceM < b.below)!.label;
}
