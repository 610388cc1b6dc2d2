import { apiList, apiObject, apiRequest, pathPart } from '../api/client';
import type { Order } from '../api/contract/orders';
import type { Reservation } from '../api/contract/reservations';
import type { Floor } from '../api/contract/tables';
import { writeOrRecheck } from '../api/lostAnswer';

/** Floors of every kind (tables and boxes) with the open orders, loaded together. */
export const loadFloorsAndOrders = () => Promise.all([apiList<Floor>('/api/v1/floors?kind=all'), apiList<Order>('/api/v1/orders')]);

export const loadOrderById = (id: string) => apiObject<Order>('GET', `/api/v1/orders/${pathPart(id)}`);

/** Releases an order that ended up with nothing on it. */
export const completeEmptyOrder = (order: Pick<Order, 'id' | 'version'>) =>
  apiObject<Order>('POST', `/api/v1/orders/${pathPart(order.id)}/complete`, { expectedVersion: order.version });

/** A booking whose guests got their order. */
export const reportSeated = (reservationId: string, orderId: string) =>
  writeOrRecheck<unknown>(
    () => apiRequest('POST', `/api/v1/reservations/${pathPart(reservationId)}/status`, { status: 'seated', orderId }),
    // After a lost answer the bookings say whether it stands seated.
    async () => ((await apiList<Reservation>('/api/v1/reservations')).some((r) => r.id === reservationId && r.status === 'seated') ? true : null),
    { maybe: 'the booking may have been marked seated', check: 'Look at the bookings before you try again.' },
  );
