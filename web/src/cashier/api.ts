import { apiList, apiObject, apiRequest, pathPart } from '../api/client';
import type { Order } from '../api/contract/orders';
import type { Floor } from '../api/contract/tables';

/** Floors of every kind (tables and boxes) with the open orders, loaded together. */
export const loadFloorsAndOrders = () => Promise.all([apiList<Floor>('/api/v1/floors?kind=all'), apiList<Order>('/api/v1/orders')]);

export const loadOrderById = (id: string) => apiObject<Order>('GET', `/api/v1/orders/${pathPart(id)}`);

/** Releases an order that ended up with nothing on it. */
export const completeEmptyOrder = (order: Pick<Order, 'id' | 'version'>) =>
  apiObject<Order>('POST', `/api/v1/orders/${pathPart(order.id)}/complete`, { expectedVersion: order.version });

/** A booking whose guests got their order. */
export const reportSeated = (reservationId: string, orderId: string) =>
  apiRequest('POST', `/api/v1/reservations/${pathPart(reservationId)}/status`, { status: 'seated', orderId });
