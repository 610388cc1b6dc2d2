import { apiList, apiPost, pathPart } from '../api/client';
import type { AcceptShopOrderBody, ShopOrder, ShopRefund } from '../api/contract/shop';
import { writeOrRecheck } from '../api/lostAnswer';

const recentOrders = () => apiList<ShopOrder>('/api/v1/shop/orders?scope=recent');

/** After a lost answer the recent orders say whether it was decided as asked. */
const decidedAs = (id: string, status: string) => async () => (await recentOrders()).find((o) => o.id === id && o.status === status) ?? null;

export const acceptShopOrder = (id: string, body: AcceptShopOrderBody) =>
  writeOrRecheck<unknown>(() => apiPost(`/api/v1/shop/orders/${pathPart(id)}/accept`, body), decidedAs(id, 'accepted'), {
    maybe: 'the order may have been accepted',
    check: 'Look at the app orders before you accept it again.',
  });

export const rejectShopOrder = (id: string, reason: string) =>
  writeOrRecheck<unknown>(() => apiPost(`/api/v1/shop/orders/${pathPart(id)}/reject`, { reason }), decidedAs(id, 'rejected'), {
    maybe: 'the order may have been rejected',
    check: 'Look at the app orders before you reject it again.',
  });

/** After a lost answer: done once the refund is no longer due (marked returned). */
export const refundDone = (id: string, note: string) =>
  writeOrRecheck<unknown>(
    () => apiPost(`/api/v1/shop/refunds/${pathPart(id)}/done`, { note }),
    async () => ((await apiList<ShopRefund>('/api/v1/shop/refunds')).some((f) => f.id === id) ? null : true),
    { maybe: 'the refund may have been marked as returned', check: 'Look at the refunds due before you mark it again.' },
  );
