import { apiObject } from '../api/client';
import type { ShopStatus } from '../api/contract/shop';
import { useSession } from '../api/session';
import { usePoll } from '../api/usePoll';
import { useNotices, type Reloadable } from './notices';

export const SHOP_STATUS_PERMISSIONS = [
  'online_orders.view',
  'online_orders.manage',
  'online_orders.switch_delivery',
  'online_orders.switch_takeaway',
] as const;

const loadShopStatus = () => apiObject<ShopStatus>('GET', '/api/v1/shop/status');
const KINDS = ['shop.changed', 'resync'] as const;

/** The shop status poll without a socket of its own, for sources built on it. */
export function useShopStatusSource(): Reloadable & { status: ShopStatus | null } {
  const { can } = useSession();
  const active = SHOP_STATUS_PERMISSIONS.some((p) => can(p));
  const { value, reload } = usePoll(active, loadShopStatus);
  return { status: value, reload, kinds: KINDS };
}

/** The Food Delivery App shop's status, for a user who may see or switch it. */
export function useShopStatus(): { status: ShopStatus | null; reload: () => void } {
  const source = useShopStatusSource();
  useNotices(source);
  return { status: source.status, reload: source.reload };
}
