import { apiObject } from '../api/client';
import type { ShopStatus } from '../api/contract/shop';
import { useEvents } from '../api/events';
import { useSession } from '../api/session';
import { usePoll } from '../api/usePoll';

export const SHOP_STATUS_PERMISSIONS = [
  'online_orders.view',
  'online_orders.manage',
  'online_orders.switch_delivery',
  'online_orders.switch_takeaway',
] as const;

const loadShopStatus = () => apiObject<ShopStatus>('GET', '/api/v1/shop/status');
const KINDS = ['shop.changed', 'resync'] as const;

/** The Food Delivery App shop's status, for a user who may see or switch it. */
export function useShopStatus(): { status: ShopStatus | null; reload: () => void } {
  const { can } = useSession();
  const active = SHOP_STATUS_PERMISSIONS.some((p) => can(p));
  const { value, reload } = usePoll(active, loadShopStatus);
  useEvents((event) => {
    if (KINDS.includes(event.kind as (typeof KINDS)[number])) reload();
  });
  return { status: value, reload };
}
