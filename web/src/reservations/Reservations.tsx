import { CalendarDays, CalendarPlus, Pencil } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { errorText } from '../api/client';
import type { Reservation, ReservationStatus } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { useEvents } from '../api/events';
import { useSession } from '../api/session';
import { SectionHeader } from '../online/SectionHeader';
import { bookingDay, bookingTime } from '../tables/times';
import { confirmQuestion } from '../ui/confirm';
import { loadDineInFloors, loadReservations, setReservationStatus } from './api';
import { ReservationForm } from './ReservationForm';
import { StatusPill } from './statusPill';
import { WaitingList } from './WaitingList';
import './reservations.css';

const NO_FLOORS: Floor[] = [];

/** Table bookings for later, with the waiting list on top. */
export function Reservations({ refreshKey, headerSlot }: { refreshKey: unknown; headerSlot?: HTMLElement | null }) {
  const { can } = useSession();
  const manage = can('reservations.manage');
  const [list, setList] = useState<Reservation[] | null>(null);
  const [floors, setFloors] = useState<Floor[]>(NO_FLOORS);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState<Reservation | 'new' | null>(null);
  const latest = useRef(0);

  const reload = useCallback(() => {
    const mine = ++latest.current;
    return Promise.allSettled([loadReservations(), loadDineInFloors()]).then(([reservations, dineIn]) => {
      if (mine !== latest.current) return;
      if (reservations.status === 'fulfilled') {
        setList(reservations.value);
        setLoadError(null);
      } else {
        setLoadError(errorText(reservations.reason));
      }
      setFloors(dineIn.status === 'fulfilled' ? dineIn.value : NO_FLOORS);
    });
  }, []);

  useEffect(() => {
    void reload();
    return () => {
      latest.current += 1;
    };
  }, [refreshKey, reload]);
  useEvents((event) => {
    if (event.kind === 'tables.changed' || event.kind === 'resync') void reload();
  });

  const move = async (r: Reservation, status: ReservationStatus) => {
    if (status === 'cancelled' && !(await confirmQuestion(`Cancel the booking for ${r.customerName}?`))) return;
    setError(null);
    try {
      await setReservationStatus(r.id, { status });
    } catch (failure) {
      setError(errorText(failure));
    }
    await reload();
  };

  const booked = list?.filter((r) => r.status === 'booked').length;
  const headerItems = (
    <>
      {booked !== undefined && <span className="res-count">{booked} booked</span>}
      {manage && (
        <button type="button" className="res-new" onClick={() => setEditing('new')}>
          <CalendarPlus size={16} aria-hidden="true" /> New reservation
        </button>
      )}
    </>
  );
  const now = new Date();

  return (
    <div className="reservations">
      {headerSlot ? createPortal(headerItems, headerSlot) : <SectionHeader icon={CalendarDays} title="Table reservations" actions={headerItems} />}
      <WaitingList floors={floors} refreshKey={refreshKey} />
      {loadError && (
        <p className="error-text" role="alert">
          {loadError}
        </p>
      )}
      {!list && !loadError && <p className="muted">Loading…</p>}
      {error && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      {list && list.length > 0 && (
        <div className="res-table-wrap" data-vkb-clear="">
          <table className="res-table" aria-label="Reservations">
            <thead>
              <tr>
                <th>When</th>
                <th>Table</th>
                <th>Customer</th>
                <th>Guests</th>
                <th>Notes</th>
                <th>Status</th>
                <th>
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {list.map((r) => (
                <tr key={r.id} className={r.status === 'booked' ? undefined : 'res-table__done'}>
                  <td>
                    <b>{bookingTime(r.reservedFor)}</b> <span className="muted">{bookingDay(r.reservedFor, now)}</span>
                  </td>
                  <td>
                    {r.tableName} <span className="muted">· {r.floorName}</span>
                  </td>
                  <td>
                    {r.customerName}
                    {r.phone && <span className="muted"> · {r.phone}</span>}
                  </td>
                  <td>{r.guests}</td>
                  <td className="res-table__notes">{r.notes}</td>
                  <td>
                    <StatusPill status={r.status} />
                  </td>
                  <td className="res-table__actions">
                    {manage && r.status === 'booked' && (
                      <>
                        <button type="button" className="icon-button secondary" aria-label={`Edit booking for ${r.customerName}`} title="Edit" onClick={() => setEditing(r)}>
                          <Pencil size={16} aria-hidden="true" />
                        </button>
                        <button type="button" className="secondary" onClick={() => void move(r, 'seated')}>
                          Seated
                        </button>
                        <button type="button" className="secondary" onClick={() => void move(r, 'no_show')}>
                          No-show
                        </button>
                        <button type="button" className="link-button" onClick={() => void move(r, 'cancelled')}>
                          Cancel
                        </button>
                      </>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {editing && (
        <ReservationForm
          floors={floors}
          reservation={editing === 'new' ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void reload();
          }}
        />
      )}
    </div>
  );
}
