// Builders of floors, tables and boxes for the unit tests of the tables screens.
import type { Floor, FloorKind, OpenOrderSummary, Table, TableReservation } from '../src/api/contract/tables';

export function openOrder(fields: Partial<OpenOrderSummary> = {}): OpenOrderSummary {
  return {
    id: 'o1',
    orderNumber: 41,
    createdAt: '2026-12-14T12:00:00Z',
    billTotalMinor: null,
    subtotalMinor: 50000,
    itemCount: 3,
    serviceStatus: 'dining',
    billStatus: null,
    hasUnsentItems: false,
    ...fields,
  };
}

export function booking(fields: Partial<TableReservation> = {}): TableReservation {
  return { id: 'r1', customerName: 'Meera', reservedFor: '2026-12-14T14:30:00Z', guests: 4, phone: null, notes: null, ...fields };
}

export function table(id: string, fields: Partial<Table> = {}): Table {
  return { id, name: id.toUpperCase(), seats: 4, floorId: 'hall', isActive: true, parentTableId: null, openOrder: null, reservation: null, ...fields };
}

export function floor(id: string, tables: Table[], fields: Partial<Floor> & { kind?: FloorKind } = {}): Floor {
  return { id, name: id, isAc: true, tables: tables.map((t) => ({ ...t, floorId: id })), ...fields };
}
