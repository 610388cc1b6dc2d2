import type { KitchenLine, KitchenTicket } from '../../../../web/src/api/contract/index.ts';
import type { LineRecord, OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

/** One kitchen order ticket: the lines one dispatch of an order sent (or a hold or cancel notice). */
export interface TicketRecord {
  id: string;
  ticketNumber: number;
  orderId: string;
  batchNo: number;
  isRelease: boolean;
  createdAt: number;
  createdById: string;
  lineIds: string[];
  heldLineIds: string[];
  cancelledLineIds: string[];
}

export const KITCHEN_STEPS = ['sent', 'preparing', 'ready', 'served'] as const;

/** A ticket for the lines just sent; notices carry no lines of their own. */
export function newTicket(r: Restaurant, order: OrderRecord, byId: string, lines: LineRecord[], extra: Partial<TicketRecord> = {}): TicketRecord {
  order.batches += 1;
  const ticket: TicketRecord = {
    id: r.nextId('kot'),
    ticketNumber: r.next('kot-number', 1),
    orderId: order.id,
    batchNo: order.batches,
    isRelease: false,
    createdAt: r.clock.now(),
    createdById: byId,
    lineIds: lines.map((l) => l.id),
    heldLineIds: [],
    cancelledLineIds: [],
    ...extra,
  };
  r.tickets.push(ticket);
  return ticket;
}

function kitchenLine(line: LineRecord, order: OrderRecord): KitchenLine {
  const sameDish = order.lines.filter((l) => (l.groupId ?? l.id) === (line.groupId ?? line.id) && l.status !== 'cancelled');
  const ordered = sameDish.reduce((a, l) => a + l.quantity, 0);
  const held = sameDish.filter((l) => l.status === 'new' && l.held).reduce((a, l) => a + l.quantity, 0);
  return {
    id: line.id,
    menuItemId: line.menuItemId,
    itemName: line.itemName,
    variantName: line.variantName,
    modifiers: line.modifiers.map((m) => m.name),
    notes: line.notes,
    status: line.status === 'new' || line.status === 'cancelled' ? 'sent' : line.status,
    kitchenSectionId: line.kitchenSectionId,
    quantity: line.quantity,
    ...(ordered > line.quantity ? { orderedQuantity: ordered } : {}),
    ...(held > 0 && !(line.status === 'new' && line.held) ? { heldQuantity: held } : {}),
    foodType: line.foodType,
  };
}

/**
 * The tickets the kitchen display shows: those with something still to make,
 * and finished ones whose last step was within `recentMinutes`. With a
 * section, only that section's lines, and only tickets that keep any.
 */
export function ticketsView(r: Restaurant, section: string | null, recentMinutes: number): KitchenTicket[] {
  const since = r.clock.now() - recentMinutes * 60_000;
  const answer: KitchenTicket[] = [];
  for (const ticket of r.tickets) {
    const order = r.orders.get(ticket.orderId);
    if (!order) continue;
    const pick = (ids: string[], wanted: (l: LineRecord) => boolean) =>
      ids
        .map((id) => order.lines.find((l) => l.id === id))
        .filter((l): l is LineRecord => !!l && wanted(l) && (section === null || l.kitchenSectionId === section));
    const lines = pick(ticket.lineIds, (l) => l.status !== 'new' && l.status !== 'cancelled');
    const heldLines = pick(ticket.heldLineIds, (l) => l.status === 'new' && l.held);
    const cancelledLines = pick(ticket.cancelledLineIds, (l) => l.status === 'cancelled');
    if (lines.length === 0 && heldLines.length === 0 && cancelledLines.length === 0) continue;
    const busy = lines.some((l) => l.status !== 'served');
    const latest = Math.max(ticket.createdAt, ...lines.map((l) => l.statusAt));
    if (!busy && latest < since) continue;
    const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
    answer.push({
      id: ticket.id,
      displayGroup: null,
      ticketNumber: ticket.ticketNumber,
      isRelease: ticket.isRelease,
      batchNo: ticket.batchNo,
      createdAt: r.clock.iso(ticket.createdAt),
      orderType: order.orderType,
      tableName: table?.name ?? null,
      platformRef: order.platformOrderNo ? `${order.platformName ?? order.source} #${order.platformOrderNo}` : null,
      customerName: order.customerName,
      orderNumber: order.orderNumber,
      guests: order.guests,
      createdByName: r.staff.find((s) => s.id === ticket.createdById)?.fullName ?? '',
      lines: lines.map((l) => kitchenLine(l, order)),
      ...(heldLines.length ? { heldLines: heldLines.map((l) => kitchenLine(l, order)) } : {}),
      ...(cancelledLines.length ? { cancelledLines: cancelledLines.map((l) => kitchenLine(l, order)) } : {}),
    });
  }
  return answer;
}
