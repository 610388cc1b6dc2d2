import { apiList, apiObject, apiPost, pathPart } from '../api/client';
import type { OnlineOrder, OnlineOrdersSettings, OnlineOrderStepBody } from '../api/contract/onlineOrders';
import { writeOrRecheck } from '../api/lostAnswer';

export type OnlineFilter = 'open' | 'done';

export const loadOnlineOrders = (filter: OnlineFilter) => apiList<OnlineOrder>(`/api/v1/online-orders?${new URLSearchParams({ status: filter })}`);
export const loadOnlineSettings = () => apiObject<OnlineOrdersSettings>('GET', '/api/v1/online-orders/settings');

const path = (id: string, action: string) => `/api/v1/online-orders/${pathPart(id)}/${action}`;
const ACCEPTED: readonly string[] = ['accepted', 'preparing', 'ready', 'picked_up', 'delivered'];
/** After a lost answer the open orders say whether it was accepted. */
export const acceptOnlineOrder = (id: string, prepMinutes: number) =>
  writeOrRecheck<unknown>(
    () => apiPost(path(id, 'accept'), { prepMinutes }),
    async () => ((await loadOnlineOrders('open')).some((o) => o.id === id && ACCEPTED.includes(o.status)) ? true : null),
  );
export const rejectOnlineOrder = (id: string, reason: string) => apiPost(path(id, 'reject'), { reason });
export const stepOnlineOrder = (id: string, action: OnlineOrderStepBody['action']) => apiPost(path(id, 'status'), { action });
export const cancelOnlineOrder = (id: string, reason: string, approvalToken?: string) =>
  apiPost(path(id, 'cancel'), approvalToken ? { reason, approvalToken } : { reason });
export const retryOnlineOrder = (id: string) => apiPost(path(id, 'retry'), {});
