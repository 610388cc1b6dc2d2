import type { IsoDateTime, Minor } from './common';

/** GET /api/v1/qr/status. */
export interface QrStatus {
  /** Table QR orders waiting; missing counts as 0. */
  waitingOrders?: number;
  /** `sound` false silences the QR alert; missing counts as true. */
  settings?: { sound?: boolean };
}

/** A line of a guest's order (QR and Food Delivery App orders alike). */
export interface GuestOrderLine {
  itemId: string;
  quantity: number;
  name: string;
  variantName: string | null;
  options: string[];
  notes: string | null;
  amountMinor: Minor;
}

/** "received" while it waits; then as the till order goes. */
export type GuestOrderStatus =
  | 'received'
  | 'accepted'
  | 'preparing'
  | 'ready'
  | 'out_for_delivery'
  | 'served'
  | 'completed'
  | 'rejected'
  | 'cancelled'
  | 'expired';

/** One entry of GET /api/v1/qr/orders?scope=recent: an order a guest placed from the QR on a table. */
export interface TableQrOrder {
  id: string;
  number: number;
  status: GuestOrderStatus | string;
  statusLabel: string;
  createdAt: IsoDateTime;
  tableName: string;
  roomService: boolean;
  floor: string | null;
  priceTypeName: string | null;
  customerName: string;
  customerPhone: string;
  items: GuestOrderLine[];
  notes: string;
  subtotalMinor: Minor;
  taxMinor: Minor;
  totalMinor: Minor;
  /** "paid", "pending", "failed", "expired"; anything else: unpaid. */
  paymentStatus: string;
  payment: { provider: string; message: string | null } | null;
  /** The table's bill: "none", "requested", "ready"; anything else: paid. */
  bill: { state: string; dueMinor: Minor; note: string | null };
  rejectReason: string;
  /** A warning for staff. */
  attention: string;
  orderId: string | null;
  canDecide: boolean;
}

/** POST /api/v1/qr/orders/{id}/reject (accept takes an empty object). */
export interface RejectGuestOrderBody {
  reason: string;
}
