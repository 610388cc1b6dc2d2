import { apiList } from '../api/client';
import type { ShopOrder } from '../api/contract/shop';
import type { TableQrOrder } from '../api/contract/qr';
import { useSession } from '../api/session';
import { loadTableQrOrders } from '../qr/api';
import { usePoll } from '../api/usePoll';
import { useNotices, type Reloadable } from './notices';
import { useQrStatusSource } from './useQrStatus';

const NO_TABLE_ORDERS: TableQrOrder[] = [];
const NO_WEB_ORDERS: ShopOrder[] = [];
const TABLE_KINDS = ['qr_orders.changed', 'order.changed', 'resync'] as const;
const WEB_KINDS = ['shop.changed', 'qr_orders.changed', 'order.changed', 'resync'] as const;

const loadWebOrders = async () => (await apiList<ShopOrder>('/api/v1/shop/orders?scope=recent')).filter((o) => o.channel === 'web');

/** The table QR orders of the last while, polled once the QR status is known. */
export function useTableQrOrdersSource(): { orders: TableQrOrder[]; reload: () => void; sources: Reloadable[] } {
  const qr = useQrStatusSource();
  const poll = usePoll(qr.status !== null, loadTableQrOrders);
  return { orders: poll.value ?? NO_TABLE_ORDERS, reload: poll.reload, sources: [qr, { reload: poll.reload, kinds: TABLE_KINDS }] };
}

export const WEB_QR_PERMISSIONS = ['online_orders.view', 'online_orders.manage', 'qr_orders.view', 'qr_orders.manage'] as const;

/** Delivery and takeaway orders guests placed on the QR web page. */
export function useWebQrOrdersSource(): Reloadable & { orders: ShopOrder[]; allowed: boolean } {
  const { can } = useSession();
  const allowed = WEB_QR_PERMISSIONS.some((p) => can(p));
  const poll = usePoll(allowed, loadWebOrders);
  return { orders: poll.value ?? NO_WEB_ORDERS, allowed, reload: poll.reload, kinds: WEB_KINDS };
}

export function useTableQrOrders(): { orders: TableQrOrder[]; reload: () => void } {
  const { sources, ...data } = useTableQrOrdersSource();
  useNotices(...sources);
  return data;
}

export function useWebQrOrders(): { orders: ShopOrder[]; allowed: boolean; reload: () => void } {
  const source = useWebQrOrdersSource();
  useNotices(source);
  return { orders: source.orders, allowed: source.allowed, reload: source.reload };
}

/** The QR waiting count of the QR Orders tab and page: none when nothing about QR orders may be seen. */
export function qrWaitingCount(status: { waitingOrders?: number } | null, allowed: boolean, webOrders: readonly ShopOrder[]): number | null {
  if (status === null && !allowed) return null;
  return (status?.waitingOrders ?? 0) + webOrders.filter((o) => o.status === 'received').length;
}

export function useQrWaiting(): number | null {
  const qr = useQrStatusSource();
  const web = useWebQrOrdersSource();
  useNotices(qr, web);
  return qrWaitingCount(qr.status, web.allowed, web.orders);
}
