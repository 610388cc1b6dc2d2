import type { Table } from '../../api/contract/tables';
import { bookingTime } from '../../tables/times';
import { Dialog } from '../../ui/Dialog';

/** A booked table: seat its booking or order anyway, until the reservations screens give their own dialog. */
export function ReservedTableChoice({ table, onSeat, onOrderAnyway, onClose }: { table: Table; onSeat: () => void; onOrderAnyway: () => void; onClose: () => void }) {
  const booking = table.reservation;
  if (!booking) return null;
  return (
    <Dialog title={`Table ${table.name} is booked`} onClose={onClose}>
      <p>
        <strong>{booking.customerName}</strong>
        {` · ${booking.guests} guests · ${bookingTime(booking.reservedFor)}`}
      </p>
      <div className="dialog__actions">
        <button type="button" className="secondary" onClick={onOrderAnyway}>
          Order anyway
        </button>
        <button type="button" onClick={onSeat}>
          Seat the booking
        </button>
      </div>
    </Dialog>
  );
}
