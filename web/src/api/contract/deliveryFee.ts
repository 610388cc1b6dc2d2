import type { Minor, WriteMeta } from './common';

/** A delivery charge set by hand, as the order's delivery details list it (oldest first). */
export interface DeliveryChargeChange {
  fromMinor: Minor;
  toMinor: Minor;
  by: string;
  /** Empty when nobody had to approve it. */
  approvedBy: string;
  reason: string;
}

/** The `details` of GET /api/v1/delivery-fee/orders/{id}, and `delivery` of a shop order. */
export interface DeliveryDetails {
  feeMinor: Minor;
  /** The charge follows the distance by road. */
  byDistance: boolean;
  distanceText: string;
  ruleLabel: string;
  discountMinor: Minor;
  /** What the rule gave; null without one. */
  ruleFeeMinor: Minor | null;
  changes: DeliveryChargeChange[];
  /** A map link from outside; may be empty. */
  directionsUrl: string;
}

/** GET /api/v1/delivery-fee/orders/{id}. */
export interface DeliveryFeeAnswer {
  details: DeliveryDetails;
}

/** GET /api/v1/delivery-fee/hand-set. */
export interface HandSetRules {
  /** The restaurant charges delivery by road distance. */
  distanceRule: boolean;
  /** A charge may be typed by hand. */
  allowed: boolean;
  needsApproval: boolean;
  /** The permission that spares the approval. */
  approvalPermission: string;
  maxFeeMinor: Minor;
}

/** POST /api/v1/delivery-fee/override/{id}. */
export interface DeliveryFeeOverrideBody extends WriteMeta {
  expectedVersion: number;
  requestId: string;
  newFeeMinor: Minor;
  reason: string;
}
