import type { IsoDateTime } from './common';

export type WaitingStatus = 'waiting' | 'called' | 'seated' | 'cancelled' | 'left';

/** One entry of GET /api/v1/waiting: guests waiting for a table. */
export interface WaitingEntry {
  id: string;
  /** Counts up through the day. */
  tokenNo: number;
  guestName: string;
  partySize: number;
  phone: string;
  notes: string;
  status: WaitingStatus;
  createdAt: IsoDateTime;
  /** Where they were seated. */
  tableName: string | null;
}

/** POST /api/v1/waiting. */
export interface NewWaitingBody {
  guestName: string;
  phone: string;
  partySize: number;
  notes: string;
}

/** POST /api/v1/waiting/{id}/status; `tableId` only when seating. */
export interface WaitingStatusBody {
  status: WaitingStatus;
  tableId?: string;
}

export type ReservationStatus = 'booked' | 'seated' | 'cancelled' | 'no_show';

/** One entry of GET /api/v1/reservations: a table booked for later. */
export interface Reservation {
  id: string;
  tableId: string;
  tableName: string;
  floorName: string;
  customerName: string;
  phone: string;
  guests: number;
  reservedFor: IsoDateTime;
  notes: string;
  status: ReservationStatus;
}

/** POST /api/v1/reservations and PUT /api/v1/reservations/{id}. */
export interface ReservationBody {
  tableId: string;
  customerName: string;
  phone: string;
  guests: number;
  /** The typed local date and time, as an ISO 8601 text in UTC. */
  reservedFor: IsoDateTime;
  notes: string;
}

/** POST /api/v1/reservations/{id}/status; `orderId` only when seating from a new order. */
export interface ReservationStatusBody {
  status: ReservationStatus;
  orderId?: string;
}
