import type { Minor } from './common';

/** The two types an order can be switched between. */
export type SwitchableType = 'takeaway' | 'delivery';

/**
 * POST /api/v1/orders/{id}/switch-type (no answer body) and its preview,
 * POST /api/v1/orders/{id}/switch-type/preview (requestId and reason "preview").
 */
export interface SwitchTypeBody {
  toType: SwitchableType;
  expectedVersion: number;
  requestId: string;
  /** To delivery only, trimmed. */
  deliveryAddress?: string;
  customerPhone?: string;
  customerName?: string;
  /** A charge typed by hand (the restaurant charges by road distance and allows it). */
  deliveryFeeMinor?: Minor;
  reason: string;
  /** For orders.switch_type (or orders.switch_type_paid on a settled order). */
  approvalToken?: string;
  /** For the hand-set rules' approvalPermission. */
  feeApprovalToken?: string;
}

/** What a switch would change; amounts in minor units. */
export interface SwitchPreview {
  currentTotalMinor: Minor;
  revisedTotalMinor: Minor;
  feeBeforeMinor: Minor;
  feeAfterMinor: Minor;
  /** Dishes whose price moves to the target type's rate. */
  linesRepriced: number;
  settled: boolean;
  dueBeforeMinor: Minor;
  dueAfterMinor: Minor;
  additionalDueMinor: Minor;
  refundDueMinor: Minor;
}

/** One entry of GET /api/v1/orders/mergeable: an open dine-in order of a table. */
export interface MergeCandidate {
  orderId: string;
  orderNumber: number;
  tableName: string;
  floorName: string | null;
  customerName: string | null;
  itemCount: number;
  subtotalMinor: Minor;
  priceTypeName: string | null;
  /** A bill has been made. */
  billed: boolean;
}

/** POST /api/v1/orders/merge-tables; the orders in the order they were ticked. */
export interface MergeTablesBody {
  orderIds: string[];
}

/** POST /api/v1/tables/{id}/share; answers the floors of every kind with their tables. */
export interface ShareTableBody {
  suffix: string;
}
