import { apiList, apiObject, apiRequest, pathPart, requireList } from '../../api/client';
import type { HandSetRules } from '../../api/contract/deliveryFee';
import type { MergeCandidate, MergeTablesBody, ShareTableBody, SwitchPreview, SwitchTypeBody } from '../../api/contract/tableOperations';
import type { Floor } from '../../api/contract/tables';
import { writeOrRecheck } from '../../api/lostAnswer';
import { loadMergeGroup } from '../api';

const orderPath = (id: string) => `/api/v1/orders/${pathPart(id)}`;
const sharePath = (tableId: string) => `/api/v1/tables/${pathPart(tableId)}/share`;

export const loadHandSetRules = () => apiObject<HandSetRules>('GET', '/api/v1/delivery-fee/hand-set');

/** A preview carries the switch body with the request id and reason "preview". */
export const previewSwitch = (orderId: string, body: SwitchTypeBody) =>
  apiObject<SwitchPreview>('POST', `${orderPath(orderId)}/switch-type/preview`, { ...body, requestId: 'preview', reason: 'preview' } satisfies SwitchTypeBody);

export const switchOrderType = (orderId: string, body: SwitchTypeBody) => apiRequest('POST', `${orderPath(orderId)}/switch-type`, body);

export const loadMergeable = () => apiList<MergeCandidate>('/api/v1/orders/mergeable');

export const mergeTables = (orderIds: string[]) => apiRequest('POST', '/api/v1/orders/merge-tables', { orderIds } satisfies MergeTablesBody);

/** After a lost answer the order's merge group says whether the tables came apart. */
export const unmergeTables = (orderId: string) =>
  writeOrRecheck<unknown>(
    () => apiRequest('POST', `${orderPath(orderId)}/unmerge-tables`, {}),
    async () => ((await loadMergeGroup(orderId)) === null ? true : null),
    { maybe: 'the tables may have been taken apart', check: 'Look at the tables before you press Unmerge again.' },
  );

export const loadAllFloors = () => apiList<Floor>(`/api/v1/floors?${new URLSearchParams({ kind: 'all' })}`);

export const shareTable = async (tableId: string, suffix: string) =>
  requireList<Floor>(await apiRequest('POST', sharePath(tableId), { suffix } satisfies ShareTableBody));

export const unshareTable = async (tableId: string) => requireList<Floor>(await apiRequest('DELETE', sharePath(tableId)));
