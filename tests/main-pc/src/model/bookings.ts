import type { TableReservation } from '../../../../web/src/api/contract/index.ts';
import type { Restaurant } from './restaurant.ts';

export type BookingStatus = 'booked' | 'seated' | 'cancelled' | 'no_show';

/** A table booked for later. */
export interface BookingRecord {
  id: string;
  tableId: string;
  customerName: string;
  phone: string | null;
  guests: number;
  reservedFor: number;
  notes: string | null;
  status: BookingStatus;
  orderId: string | null;
}

/** A booking marks its table from this long before its time… */
export const BOOKING_AHEAD_MS = 12 * 60 * 60 * 1000;
/** …until this long after it, when the guests count as not coming. */
export const BOOKING_GRACE_MS = 60 * 60 * 1000;

/** The table's next booking that still holds it: booked, and not long past or far ahead. */
export function nextBooking(r: Restaurant, tableId: string): BookingRecord | undefined {
  const now = r.clock.now();
  return r.bookings
    .filter((b) => b.tableId === tableId && b.status === 'booked' && b.reservedFor >= now - BOOKING_GRACE_MS && b.reservedFor <= now + BOOKING_AHEAD_MS)
    .sort((a, b) => a.reservedFor - b.reservedFor)[0];
}

export function reservationView(r: Restaurant, b: BookingRecord): TableReservation {
  return {
    id: b.id,
    customerName: b.customerName,
    reservedFor: r.clock.iso(b.reservedFor),
    guests: b.guests,
    phone: b.phone,
    notes: b.notes,
  };
}
