import { useRef } from 'react';
import { apiList } from '../api/client';
import type { ShopOrder, ShopRefund } from '../api/contract/shop';
import { usePoll } from '../api/usePoll';
import { useNotices, type Reloadable } from './notices';
import { useShopStatusSource } from './useShopStatus';

export interface ShopOrders {
  /** Food Delivery App (and QR web) orders waiting to be accepted. */
  orders: ShopOrder[];
  refunds: ShopRefund[];
  /** The last refunds load failed: `refunds` is the list from before. */
  refundsStale: boolean;
  reload: () => void;
}

const KINDS = ['shop.changed', 'resync'] as const;
const NONE: ShopOrder[] = [];
const NO_REFUNDS: ShopRefund[] = [];

interface Answer {
  orders: ShopOrder[];
  refunds: ShopRefund[];
  refundsStale: boolean;
}

/** The waiting app orders and the refunds owed, polled once the shop's status is known. */
export function useShopOrdersSource(): ShopOrders & { sources: Reloadable[] } {
  const shop = useShopStatusSource();
  const lastRefunds = useRef<ShopRefund[]>(NO_REFUNDS);
  const poll = usePoll(shop.status !== null, async (): Promise<Answer> => {
    const [orders, refunds] = await Promise.allSettled([apiList<ShopOrder>('/api/v1/shop/orders?scope=active'), apiList<ShopRefund>('/api/v1/shop/refunds')]);
    if (orders.status === 'rejected') throw orders.reason;
    // Money owed to customers must not vanish on a passing fault: keep the last list and say so.
    if (refunds.status === 'fulfilled') lastRefunds.current = refunds.value;
    return {
      orders: orders.value.filter((o) => o.status === 'received'),
      refunds: lastRefunds.current,
      refundsStale: refunds.status === 'rejected',
    };
  });
  const value = poll.value;
  return {
    orders: value?.orders ?? NONE,
    refunds: value?.refunds ?? NO_REFUNDS,
    refundsStale: value?.refundsStale ?? false,
    reload: poll.reload,
    sources: [shop, { reload: poll.reload, kinds: KINDS }],
  };
}

export function useShopOrders(): ShopOrders {
  const { sources, ...data } = useShopOrdersSource();
  useNotices(...sources);
  return data;
}
