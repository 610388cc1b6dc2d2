import { ApiError, apiList, apiObject, apiPost, pathPart } from '../api/client';
import type { Order } from '../api/contract/orders';
import type { AcceptShopOrderBody, ShopOrder, ShopRefund } from '../api/contract/shop';
import { answerMayBeLost, HoldsOtherwise, OutcomeNotKnown, writeOrRecheck } from '../api/lostAnswer';

const recentOrders = () => apiList<ShopOrder>('/api/v1/shop/orders?scope=recent');

/** After a lost answer the recent orders say whether it was decided as asked. */
const decidedAs = (id: string, status: string) => async () => (await recentOrders()).find((o) => o.id === id && o.status === status) ?? null;

/** The delivery person chosen in the dialog, when one was. */
export interface Chosen {
  id: string;
  name: string;
}

const gone = (status: string) => status === 'rejected' || status === 'cancelled';

/** What the order holds, said when it is not what this press asked; `refused` is the main PC's refusal, when it refused. */
export function heldText(number: number, chosen: Chosen | null, holds: { name: string | null } | 'rejected' | 'cancelled', refused: string | null): string {
  const first = refused ? `${refused} ` : '';
  if (holds === 'rejected' || holds === 'cancelled') return `${first}Order #${number} is ${holds} now: it was not accepted.`;
  const person = holds.name ? `${holds.name} as its delivery person` : 'no delivery person';
  const subject = refused ? 'It' : `Order #${number}`;
  if (!chosen || holds.name === chosen.name) return `${first}${subject} is accepted with ${person}.`;
  return `${first}${subject} is accepted with ${person}, not ${chosen.name}. Change the delivery person on the order if ${chosen.name} takes it.`;
}

/**
 * Accepts an app order. After a lost answer, or a refusal because it was
 * decided meanwhile, the recent orders and the till order it became are
 * read: a lost answer is done only when the order is accepted with the
 * person chosen; anything else it holds is said (`HoldsOtherwise`).
 */
export async function acceptShopOrder(order: Pick<ShopOrder, 'id' | 'number'>, chosen: Chosen | null): Promise<void> {
  try {
    await apiPost(`/api/v1/shop/orders/${pathPart(order.id)}/accept`, chosen ? ({ deliveryPersonId: chosen.id } satisfies AcceptShopOrderBody) : {});
    return;
  } catch (failure) {
    const lost = answerMayBeLost(failure);
    const refused = failure instanceof ApiError && failure.status === 409;
    if (!lost && !refused) throw failure;
    let holds: { name: string | null; id: string | null } | 'rejected' | 'cancelled' | null;
    try {
      const now = (await recentOrders()).find((o) => o.id === order.id);
      if (!now || now.status === 'received') holds = null;
      else if (gone(now.status)) holds = now.status as 'rejected' | 'cancelled';
      else if (!now.orderId) holds = null;
      else {
        const till = await apiObject<Order>('GET', `/api/v1/orders/${pathPart(now.orderId)}`);
        holds = { id: till.deliveryPersonId ?? null, name: till.deliveryPersonName ?? null };
      }
    } catch {
      if (lost) throw new OutcomeNotKnown(failure as ApiError, { maybe: 'the order may have been accepted', check: 'Look at the app orders before you accept it again.' });
      throw failure;
    }
    if (holds === null) throw failure;
    if (lost && typeof holds === 'object' && (chosen ? holds.id === chosen.id : true)) return;
    throw new HoldsOtherwise(heldText(order.number, chosen, holds, refused ? (failure as ApiError).message : null));
  }
}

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
