import type { TableQrOrder } from '../../../../web/src/api/contract/index.ts';
import { dueOf } from './bills.ts';
import { GUEST_STATUS_LABELS, guestLineTotal, guestLineView, tillProgress, type GuestLineRecord } from './guestOrders.ts';
import type { Restaurant } from './restaurant.ts';

/** An order a guest placed from the QR code on a table (or a room). */
export interface QrOrderRecord {
  id: string;
  number: number;
  /** "received", "rejected", "cancelled", "expired", or "accepted" (then the till order tells how far it got). */
  status: string;
  createdAt: number;
  tableId: string;
  customerName: string;
  customerPhone: string;
  lines: GuestLineRecord[];
  notes: string;
  /** "paid", "pending", "failed", "expired" or "unpaid" (pay at the table). */
  paymentStatus: string;
  payment: { provider: string; message: string | null } | null;
  rejectReason: string;
  attention: string;
  orderId: string | null;
}

/** The QR orders of the last day, and older ones still waiting. */
export const RECENT_MS = 24 * 60 * 60 * 1000;
/** GST on what guests order from the QR page. */
export const GUEST_TAX_BP = 500;

export const guestTax = (subtotal: number) => Math.round((subtotal * GUEST_TAX_BP) / 10_000);

export function qrStatusOf(r: Restaurant, q: QrOrderRecord): string {
  if (q.status !== 'accepted') return q.status;
  return tillProgress(q.orderId ? r.orders.get(q.orderId) : undefined);
}

function tableBill(r: Restaurant, q: QrOrderRecord): TableQrOrder['bill'] {
  const order = q.orderId ? r.orders.get(q.orderId) : undefined;
  const bill = order?.billId ? r.bills.get(order.billId) : undefined;
  if (bill && bill.status !== 'void') return bill.status === 'paid' ? { state: 'paid', dueMinor: 0, note: null } : { state: 'ready', dueMinor: dueOf(bill), note: null };
  const asked = order?.billRequest && ['pending', 'accepted'].includes(order.billRequest.status);
  return { state: asked ? 'requested' : 'none', dueMinor: 0, note: null };
}

export function qrOrderView(r: Restaurant, q: QrOrderRecord): TableQrOrder {
  const table = r.tables.find((t) => t.id === q.tableId);
  const floor = table ? r.floors.find((f) => f.id === table.floorId) : undefined;
  const order = q.orderId ? r.orders.get(q.orderId) : undefined;
  const subtotal = q.lines.reduce((a, l) => a + guestLineTotal(l), 0);
  const tax = guestTax(subtotal);
  const status = qrStatusOf(r, q);
  return {
    id: q.id,
    number: q.number,
    status,
    statusLabel: GUEST_STATUS_LABELS[status] ?? status,
    createdAt: r.clock.iso(q.createdAt),
    tableName: table?.name ?? '',
    roomService: floor?.name.toLowerCase().includes('room') ?? false,
    floor: floor?.name ?? null,
    priceTypeName: order?.priceTypeId ? (r.menu.priceTypes.find((p) => p.id === order.priceTypeId)?.name ?? null) : null,
    customerName: q.customerName,
    customerPhone: q.customerPhone,
    items: q.lines.map(guestLineView),
    notes: q.notes,
    subtotalMinor: subtotal,
    taxMinor: tax,
    totalMinor: subtotal + tax,
    paymentStatus: q.paymentStatus,
    payment: q.payment ? { ...q.payment } : null,
    bill: tableBill(r, q),
    rejectReason: q.rejectReason,
    attention: q.attention,
    orderId: q.orderId,
    canDecide: q.status === 'received',
  };
}
