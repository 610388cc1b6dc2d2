import { apiObject, pathPart } from '../api/client';
import type { ItemAvailabilityRequest, Menu } from '../api/contract/menu';
import { writeOrRecheck } from '../api/lostAnswer';

export const loadMenu = () => apiObject<Menu>('GET', '/api/v1/menu');

/** Marks an item out of or back in stock; the answer is the whole menu. */
export const setItemAvailability = (itemId: string, isAvailable: boolean) =>
  writeOrRecheck(
    () => apiObject<Menu>('POST', `/api/v1/menu/items/${pathPart(itemId)}/availability`, { isAvailable } satisfies ItemAvailabilityRequest),
    // After a lost answer the menu says whether the item stands as asked.
    async () => {
      const menu = await loadMenu();
      return menu.items.some((i) => i.id === itemId && i.isAvailable === isAvailable) ? menu : null;
    },
    { maybe: 'the item may have been changed', check: 'Look at the item’s stock before you press again.' },
  );
