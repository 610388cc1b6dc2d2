import { apiPost, pathPart } from '../api/client';
import type { AcceptShopOrderBody } from '../api/contract/shop';

export const acceptShopOrder = (id: string, body: AcceptShopOrderBody) => apiPost(`/api/v1/shop/orders/${pathPart(id)}/accept`, body);
export const rejectShopOrder = (id: string, reason: string) => apiPost(`/api/v1/shop/orders/${pathPart(id)}/reject`, { reason });
export const refundDone = (id: string, note: string) => apiPost(`/api/v1/shop/refunds/${pathPart(id)}/done`, { note });
