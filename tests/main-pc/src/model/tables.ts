import type { Floor, FloorKind, OpenOrderSummary, Table } from '../../../../web/src/api/contract/index.ts';
import { nextBooking, reservationView } from './bookings.ts';
import { isLive, isWaiting, lineTotal, serviceStatus, type OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

export interface FloorRecord {
  id: string;
  name: string;
  kind: FloorKind;
  isAc: boolean;
}

export interface TableRecord {
  id: string;
  name: string;
  seats: number;
  floorId: string;
  isActive: boolean;
  parentTableId: string | null;
}

/** The open order sitting on a table, if any. */
export function openOrderOn(r: Restaurant, tableId: string): OrderRecord | undefined {
  for (const order of r.orders.values()) if (order.status === 'open' && order.tableId === tableId) return order;
  return undefined;
}

function summary(r: Restaurant, order: OrderRecord): OpenOrderSummary {
  const live = order.lines.filter(isLive);
  const bill = order.billId ? r.bills.get(order.billId) : undefined;
  const billed = bill && bill.status !== 'void' ? bill : undefined;
  return {
    id: order.id,
    orderNumber: order.orderNumber,
    createdAt: r.clock.iso(order.createdAt),
    billTotalMinor: billed ? billed.totals.totalMinor : null,
    subtotalMinor: live.reduce((a, l) => a + lineTotal(l), 0),
    itemCount: live.reduce((a, l) => a + l.quantity, 0),
    serviceStatus: serviceStatus(order),
    billStatus: billed ? billed.status : null,
    hasUnsentItems: live.some(isWaiting),
  };
}

export function tableView(r: Restaurant, table: TableRecord, open: Map<string, OrderRecord>): Table {
  const order = open.get(table.id);
  const booking = nextBooking(r, table.id);
  return {
    ...table,
    openOrder: order ? summary(r, order) : null,
    reservation: booking ? reservationView(r, booking) : null,
  };
}

/** Floors with their tables and live state; `kinds` chooses the floor kinds. */
export function floorsView(r: Restaurant, kinds: readonly FloorKind[]): Floor[] {
  const open = new Map<string, OrderRecord>();
  for (const order of r.orders.values()) if (order.status === 'open' && order.tableId) open.set(order.tableId, order);
  return r.floors
    .filter((f) => kinds.includes(f.kind))
    .map((f) => ({
      id: f.id,
      name: f.name,
      kind: f.kind,
      isAc: f.isAc,
      tables: r.tables.filter((t) => t.floorId === f.id).map((t) => tableView(r, t, open)),
    }));
}

export function floorOf(r: Restaurant, table: TableRecord): FloorRecord | undefined {
  return r.floors.find((f) => f.id === table.floorId);
}

/**
 * A shared table goes away with its party: once the order on it is closed,
 * the table is taken off the floor. Call it wherever an order closes.
 */
export function retireSharedTable(r: Restaurant, order: OrderRecord): string | null {
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
  if (!table?.parentTableId || !table.isActive || openOrderOn(r, table.id)) return null;
  table.isActive = false;
  return table.id;
}
