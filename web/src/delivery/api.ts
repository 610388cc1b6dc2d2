import { apiList, apiObject, apiPost, pathPart } from '../api/client';
import type { Order } from '../api/contract/orders';
import type { DeliveryFeeAnswer, DeliveryFeeOverrideBody, HandSetRules } from '../api/contract/deliveryFee';
import type { DeliveryPerson, RiderCash } from '../api/contract/delivery';

export const loadDeliveryPersons = () => apiList<DeliveryPerson>('/api/v1/delivery-persons');
export const loadRiderCash = () => apiList<RiderCash>('/api/v1/delivery-persons/cash');
export const receiveRiderCash = async (personId: string) => {
  const answer = await apiPost<RiderCash[]>(`/api/v1/delivery-persons/${pathPart(personId)}/cash/receive`, {});
  return Array.isArray(answer) ? answer : [];
};
export const loadDeliveryFee = (orderId: string) => apiObject<DeliveryFeeAnswer>('GET', `/api/v1/delivery-fee/orders/${pathPart(orderId)}`);
export const loadHandSetRules = () => apiObject<HandSetRules>('GET', '/api/v1/delivery-fee/hand-set');
export const overrideDeliveryFee = (orderId: string, body: DeliveryFeeOverrideBody) => apiPost(`/api/v1/delivery-fee/override/${pathPart(orderId)}`, body);
export const loadOrder = (orderId: string) => apiObject<Order>('GET', `/api/v1/orders/${pathPart(orderId)}`);
