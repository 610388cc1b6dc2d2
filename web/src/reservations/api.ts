import { apiList, apiPost, apiPut, pathPart } from '../api/client';
import type { NewWaitingBody, Reservation, ReservationBody, ReservationStatusBody, WaitingEntry, WaitingStatusBody } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';

export const loadWaiting = () => apiList<WaitingEntry>('/api/v1/waiting');
export const addWaiting = (body: NewWaitingBody) => apiPost('/api/v1/waiting', body);
export const setWaitingStatus = (id: string, body: WaitingStatusBody) => apiPost(`/api/v1/waiting/${pathPart(id)}/status`, body);

export const loadReservations = () => apiList<Reservation>('/api/v1/reservations');
/** The dine-in floors (no kind asked): the tables a booking can take. */
export const loadDineInFloors = () => apiList<Floor>('/api/v1/floors');
export const saveReservation = (body: ReservationBody, id?: string) =>
  id ? apiPut(`/api/v1/reservations/${pathPart(id)}`, body) : apiPost('/api/v1/reservations', body);
export const setReservationStatus = (id: string, body: ReservationStatusBody) => apiPost(`/api/v1/reservations/${pathPart(id)}/status`, body);
