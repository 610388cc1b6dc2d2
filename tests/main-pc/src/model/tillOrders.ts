import { newTicket } from './kitchen.ts';
import { isLive, type OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';
import { retireSharedTable } from './tables.ts';

/**
 * Cancels the till order of an outside order that ended (the platform
 * cancelled it, the till cancelled it there). A billed order is left for
 * the cashier to void; answers whether it was cancelled.
 */
export function cancelTillOrder(r: Restaurant, order: OrderRecord, byId: string, reason: string): boolean {
  if (order.status !== 'open') return false;
  if (order.billId && r.bills.get(order.billId)?.status !== 'void') return false;
  const told = order.lines.filter((l) => isLive(l) && l.status !== 'new');
  for (const line of order.lines.filter(isLive)) {
    line.status = 'cancelled';
    line.held = false;
    line.cancelReason = reason;
    line.statusAt = r.clock.now();
  }
  if (told.length > 0) newTicket(r, order, byId, [], { cancelledLineIds: told.map((l) => l.id) });
  order.status = 'cancelled';
  order.closedAt = r.clock.now();
  retireSharedTable(r, order);
  return true;
}
