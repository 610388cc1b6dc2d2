import { apiObject, pathPart } from '../api/client';
import type { ItemAvailabilityRequest, Menu } from '../api/contract/menu';

export const loadMenu = () => apiObject<Menu>('GET', '/api/v1/menu');

/** Marks an item out of or back in stock; the answer is the whole menu. */
export const setItemAvailability = (itemId: string, isAvailable: boolean) =>
  apiObject<Menu>('POST', `/api/v1/menu/items/${pathPart(itemId)}/availability`, { isAvailable } satisfies ItemAvailabilityRequest);
