import { apiList, apiPost, apiPut, pathPart } from '../api/client';
import { writeOrRecheck } from '../api/lostAnswer';
import type { NewWaitingBody, Reservation, ReservationBody, ReservationStatusBody, WaitingEntry, WaitingStatusBody } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { movedAsAsked } from './rules';

export const loadWaiting = () => apiList<WaitingEntry>('/api/v1/waiting');
export const addWaiting = (body: NewWaitingBody) => apiPost('/api/v1/waiting', body);
/**
 * A token's move; after a lost answer the list says whether it moved: to the
 * status asked for, and when seating, at the table asked for (another station
 * may have seated them elsewhere).
 */
export const setWaitingStatus = (id: string, body: WaitingStatusBody, tableName: string | null = null) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/waiting/${pathPart(id)}/status`, body),
    async () => (await loadWaiting()).find((w) => w.id === id && movedAsAsked(w, body.status, tableName)) ?? null,
    { maybe: 'the token may have been moved', check: 'Look at the waiting list before you press again.' },
  );

export const loadReservations = () => apiList<Reservation>('/api/v1/reservations');
/** The dine-in floors (no kind asked): the tables a booking can take. */
export const loadDineInFloors = () => apiList<Floor>('/api/v1/floors');
export const saveReservation = (body: ReservationBody, id?: string) =>
  id ? apiPut(`/api/v1/reservations/${pathPart(id)}`, body) : apiPost('/api/v1/reservations', body);
/** A booking's move; after a lost answer the list says whether it moved. */
export const setReservationStatus = (id: string, body: ReservationStatusBody) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/reservations/${pathPart(id)}/status`, body),
    async () => (await loadReservations()).find((r) => r.id === id && r.status === body.status) ?? null,
    { maybe: 'the booking may have been changed', check: 'Look at the bookings before you press again.' },
  );
