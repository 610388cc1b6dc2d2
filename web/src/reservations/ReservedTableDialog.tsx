import { CalendarDays } from 'lucide-react';
import { useState } from 'react';
import { errorText } from '../api/client';
import type { Table, TableReservation } from '../api/contract/tables';
import { useSession } from '../api/session';
import { bookingDay, bookingTime } from '../tables/times';
import { confirmQuestion } from '../ui/confirm';
import { Dialog } from '../ui/Dialog';
import { setReservationStatus } from './api';
import './reservations.css';

export interface ReservedTableDialogProps {
  table: Table & { reservation: TableReservation };
  /** Opens the new-order dialog for this table with the booking's guests; the layout reports the booking seated. */
  onSeat: (reservation: TableReservation) => void;
  /** Opens the new-order dialog for the table alone. */
  onOrderAnyway: () => void;
  /** The booking was cancelled: the layout closes this and reloads its tables. */
  onChanged: () => void;
  onClose: () => void;
}

/** Shown when a booked table with no order is picked. */
export function ReservedTableDialog({ table, onSeat, onOrderAnyway, onChanged, onClose }: ReservedTableDialogProps) {
  const { can } = useSession();
  const booking = table.reservation;
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const when = new Date(booking.reservedFor);

  const cancel = async () => {
    if (!(await confirmQuestion(`Cancel the booking for ${booking.customerName}?`))) return;
    setBusy(true);
    setError(null);
    try {
      await setReservationStatus(booking.id, { status: 'cancelled' });
      onChanged();
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={`${table.name} is reserved`} onClose={onClose}>
      <div className="reserved">
        <CalendarDays size={28} aria-hidden="true" className="reserved__icon" />
        <div className="reserved__facts">
          <b>{booking.customerName}</b>
          <span>
            {bookingDay(when, new Date())} at {bookingTime(when)} · {booking.guests} guests
          </span>
          {booking.phone && <span>{booking.phone}</span>}
          {booking.notes && <span className="reserved__notes">“{booking.notes}”</span>}
        </div>
      </div>
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <div className="reserved__actions">
        {can('orders.create') && (
          <>
            <button type="button" disabled={busy} onClick={() => onSeat(booking)}>
              Seat {booking.customerName} &amp; start order
            </button>
            <button type="button" className="secondary" disabled={busy} onClick={onOrderAnyway}>
              Start another order
            </button>
          </>
        )}
        {can('reservations.manage') && (
          <button type="button" className="link-button reserved__cancel" disabled={busy} onClick={() => void cancel()}>
            Cancel reservation
          </button>
        )}
      </div>
    </Dialog>
  );
}
