import { useState, type FormEvent } from 'react';
import { ApiError, errorText } from '../api/client';
import { MayHaveRecorded, writeAfterLook, writeOrRecheck } from '../api/lostAnswer';
import { MayHaveRecordedNote } from '../ui/MayHaveRecordedNote';
import type { Reservation } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { Dialog } from '../ui/Dialog';
import { Field } from '../ui/Field';
import { loadReservations, saveReservation } from './api';
import { bookableTables, bookingMoment, bookingSince, dateAndTimeFields, defaultBookingTime, formError, guestCount, GUESTS_PROBLEM, isBookingFor } from './rules';

export const MOMENT_PROBLEM = 'Choose a date and a time for the booking.';

function startValues(reservation: Reservation | null, tableId: string | undefined, now: Date) {
  if (reservation) {
    return {
      tableId: reservation.tableId,
      customerName: reservation.customerName,
      phone: reservation.phone,
      guests: String(reservation.guests),
      ...dateAndTimeFields(new Date(reservation.reservedFor)),
      notes: reservation.notes,
    };
  }
  return { tableId: tableId ?? '', customerName: '', phone: '', guests: '2', ...dateAndTimeFields(defaultBookingTime(now)), notes: '' };
}

/** "New reservation" or "Change reservation". */
export function ReservationForm({
  floors,
  reservation,
  tableId,
  onClose,
  onSaved,
}: {
  floors: Floor[];
  reservation: Reservation | null;
  /** A table to preselect for a new booking. */
  tableId?: string;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState(() => startValues(reservation, tableId, new Date()));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [unsure, setUnsure] = useState<MayHaveRecorded | null>(null);
  const set = (name: keyof typeof form) => (event: { target: { value: string } }) => setForm((f) => ({ ...f, [name]: event.target.value }));
  const groups = bookableTables(floors);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const reservedFor = bookingMoment(form.date, form.time);
    if (reservedFor === null) {
      setError(MOMENT_PROBLEM);
      return;
    }
    const guests = guestCount(form.guests);
    if (guests === null) {
      setError(GUESTS_PROBLEM);
      return;
    }
    setBusy(true);
    setError(null);
    setUnsure(null);
    try {
      const body = { tableId: form.tableId, customerName: form.customerName, phone: form.phone, guests, reservedFor, notes: form.notes };
      if (reservation) {
        // After a lost answer the list says whether the booking was changed.
        await writeOrRecheck<unknown>(
          () => saveReservation(body, reservation.id),
          async () => (await loadReservations()).find((r) => r.id === reservation.id && isBookingFor(r, body)) ?? null,
          { maybe: 'the booking may have been changed', check: 'Look at the bookings before you save it again.' },
        );
      } else {
        // A new booking is told by the list read at the press: a booking like it since then may be another
        // station's, so it is said, never taken as this press's. Nothing is sent unless that read succeeded.
        await writeAfterLook<Reservation[], unknown>(
          loadReservations,
          () => saveReservation(body),
          (before, now) => bookingSince(before, now, body),
          () => 'What the bookings hold now could not be read: look at them before you book again.',
        );
      }
      onSaved();
    } catch (failure) {
      if (failure instanceof MayHaveRecorded) setUnsure(failure);
      else setError(failure instanceof ApiError ? formError(failure) : errorText(failure));
      setBusy(false);
    }
  };

  return (
    <Dialog title={reservation ? 'Change reservation' : 'New reservation'} onClose={onClose}>
      <form className="res-form" noValidate onSubmit={(e) => void submit(e)}>
        <Field id="res-table" label="Table">
          <select id="res-table" value={form.tableId} onChange={set('tableId')}>
            <option value="">Choose a table…</option>
            {groups.map((g) => (
              <optgroup key={g.floor} label={g.floor}>
                {g.tables.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name} ({t.seats} seats)
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </Field>
        <Field id="res-name" label="Customer name">
          <input id="res-name" maxLength={80} value={form.customerName} onChange={set('customerName')} />
        </Field>
        <div className="res-form__row">
          <Field id="res-phone" label="Phone (optional)">
            <input id="res-phone" type="tel" maxLength={20} value={form.phone} onChange={set('phone')} />
          </Field>
          <Field id="res-guests" label="Guests">
            <input id="res-guests" type="number" inputMode="numeric" min={1} max={100} value={form.guests} onChange={set('guests')} />
          </Field>
        </div>
        <div className="res-form__row">
          <Field id="res-date" label="Date">
            <input id="res-date" type="date" value={form.date} onChange={set('date')} />
          </Field>
          <Field id="res-time" label="Time">
            <input id="res-time" type="time" value={form.time} onChange={set('time')} />
          </Field>
        </div>
        <Field id="res-notes" label="Notes (optional)">
          <input id="res-notes" maxLength={300} placeholder="e.g. birthday, window seat" value={form.notes} onChange={set('notes')} />
        </Field>
        {unsure && <MayHaveRecordedNote unsure={unsure} again="Book table" />}
        {error && (
          <p className="error-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" disabled={busy}>
            {busy ? 'Saving…' : reservation ? 'Save changes' : 'Book table'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
