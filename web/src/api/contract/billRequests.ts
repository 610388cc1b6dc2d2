import type { IsoDateTime, Minor } from './common';

/** "pending" until a cashier accepts it; the list shows accepted ones too. */
export type BillRequestStatus = 'pending' | 'accepted';

/** One entry of GET /api/v1/bill-requests?status=active. */
export interface BillRequest {
  id: string;
  status: BillRequestStatus;
  orderId: string;
  orderNumber: number;
  /** Absent for an order without a table. */
  tableName?: string | null;
  requestedByName: string;
  requestedAt: IsoDateTime;
  itemCount: number;
  amountMinor: Minor;
  acceptedByName: string | null;
  /** "occupied", "order_sent", "food_ready", "bill_requested", … (any other word is shown as it comes). */
  orderStatus: string;
}

/** POST /api/v1/bill-requests/{id}/reject. Accept takes an empty object. */
export interface RejectBillRequestBody {
  reason: string;
}
