import { apiObject, pathPart } from '../../api/client';
import type { Order } from '../../api/contract/orders';
import type { PeoplePatch } from './rules';

export const patchPeople = (orderId: string, body: PeoplePatch) => apiObject<Order>('PATCH', `/api/v1/orders/${pathPart(orderId)}`, body);
