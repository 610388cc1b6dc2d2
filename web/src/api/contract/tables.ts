import type { IsoDateTime, Minor } from './common';

export type FloorKind = 'dine_in' | 'takeaway' | 'delivery';

/** The running order of a table, as the table cards read it. */
export interface OpenOrderSummary {
  id: string;
  orderNumber: number;
  createdAt: IsoDateTime;
  /** Set once the order is billed. */
  billTotalMinor: Minor | null;
  subtotalMinor: Minor;
  itemCount: number;
  serviceStatus: string;
  /** Set once a bill exists. */
  billStatus: string | null;
  hasUnsentItems: boolean;
}

export interface TableReservation {
  id: string;
  customerName: string;
  reservedFor: IsoDateTime;
  guests: number;
  phone: string | null;
  notes: string | null;
}

export interface Table {
  id: string;
  name: string;
  seats: number;
  floorId: string;
  isActive: boolean;
  /** Set on the part of a shared table. */
  parentTableId: string | null;
  openOrder: OpenOrderSummary | null;
  reservation: TableReservation | null;
}

/** One entry of GET /api/v1/floors (dine-in floors) or /api/v1/floors?kind=all (also takeaway and delivery boxes). */
export interface Floor {
  id: string;
  name: string;
  /** Absent counts as "dine_in". */
  kind?: FloorKind;
  /** false: the floor takes the "non_ac" price channel. */
  isAc: boolean;
  tables: Table[];
}
