import type { HandSetRules } from '../../../../web/src/api/contract/index.ts';
import type { Permission } from './permissions.ts';
import type { Restaurant } from './restaurant.ts';

/** The restaurant's rules for a delivery charge set at the counter. */
export interface HandSetRulesRecord extends HandSetRules {
  approvalPermission: Permission;
  /** What a delivery made at the counter costs when the charge does not go by distance. */
  flatFeeMinor: number;
}

export const defaultHandSetRules = (): HandSetRulesRecord => ({
  distanceRule: false,
  allowed: true,
  needsApproval: false,
  approvalPermission: 'delivery.fee_override',
  maxFeeMinor: 50_000,
  flatFeeMinor: 3000,
});

export const handSetView = (r: Restaurant): HandSetRules => {
  const { distanceRule, allowed, needsApproval, approvalPermission, maxFeeMinor } = r.deliveryCharge;
  return { distanceRule, allowed, needsApproval, approvalPermission, maxFeeMinor };
};

/** The delivery charge on an order now; 0 for an order that is not a delivery. */
export function feeOf(r: Restaurant, orderId: string): number {
  const order = r.orders.get(orderId);
  if (!order || order.orderType !== 'delivery') return 0;
  return r.deliveryFees.get(orderId)?.feeMinor ?? 0;
}
