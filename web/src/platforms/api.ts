import { apiList, apiObject, apiPost, pathPart } from '../api/client';
import type { OnlineOrder, OnlineOrdersSettings, OnlineOrderStepBody } from '../api/contract/onlineOrders';
import { writeOrRecheck, writeOrTell } from '../api/lostAnswer';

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
    { maybe: 'the order may have been accepted', check: 'Look at the platform orders before you accept it again.' },
  );
const STEP_RANK: readonly string[] = ['accepted', 'preparing', 'ready', 'picked_up', 'delivered'];
/** After a lost answer the list says whether the order stands as asked (a step: there or past it). */
const standsAs = (id: string, holds: (status: string) => boolean) => async () =>
  (await Promise.all([loadOnlineOrders('open'), loadOnlineOrders('done')])).flat().find((o) => o.id === id && holds(o.status)) ?? null;
const onList = (maybe: string) => ({ maybe, check: 'Look at the platform orders before you press again.' });

export const rejectOnlineOrder = (id: string, reason: string) =>
  writeOrRecheck<unknown>(() => apiPost(path(id, 'reject'), { reason }), standsAs(id, (s) => s === 'rejected'), onList('the order may have been rejected'));
export const stepOnlineOrder = (id: string, action: OnlineOrderStepBody['action']) =>
  writeOrRecheck<unknown>(
    () => apiPost(path(id, 'status'), { action }),
    standsAs(id, (s) => STEP_RANK.indexOf(s) >= STEP_RANK.indexOf(action)),
    onList('the order may have moved on'),
  );
export const cancelOnlineOrder = (id: string, reason: string, approvalToken?: string) =>
  writeOrRecheck<unknown>(
    () => apiPost(path(id, 'cancel'), approvalToken ? { reason, approvalToken } : { reason }),
    standsAs(id, (s) => s === 'cancelled'),
    onList('the order may have been cancelled'),
  );
/** Tells the platform again what it missed: doing so twice tells it twice, the same. */
export const retryOnlineOrder = (id: string) => writeOrTell(() => apiPost(path(id, 'retry'), {}), onList('the platform may have been told again'));
