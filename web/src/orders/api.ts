import { ApiError, apiObject, apiRequest, pathPart, requireObject } from '../api/client';
import { answerMayBeLost } from '../api/lostAnswer';
import type {
  AddItemsBody,
  CancelLineBody,
  CancelOrderBody,
  ChangeCommitBody,
  ChangePreviewAnswer,
  ChangePreviewBody,
  HoldLineBody,
  LineHistory,
  LinePriceBody,
  LineRequest,
  MergeGroup,
  MoveOrderBody,
  Order,
  OrderAnswer,
  PriceTypeBody,
  QuantityChangeBody,
  SendLineBody,
  VersionBody,
} from '../api/contract/orders';

/**
 * Whether the main PC answered a failed write. Without an answer the write
 * may have taken effect, so its retry must carry the same requestId.
 */
export const mainPcAnswered = (failure: unknown) => failure instanceof ApiError && !answerMayBeLost(failure);

const orderPath = (id: string) => `/api/v1/orders/${pathPart(id)}`;
const linePath = (id: string, lineId: string) => `${orderPath(id)}/items/${pathPart(lineId)}`;

/** The member `order` of an answer; an answer without one is unreadable. */
async function answerOrder(path: string, body: unknown): Promise<Order> {
  return requireObject<Order>((await apiObject<OrderAnswer>('POST', path, body)).order);
}

export const loadOrder = (id: string) => apiObject<Order>('GET', orderPath(id));

export const addLines = (order: Order, requestId: string, items: LineRequest[]) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/items`, {
    requestId,
    expectedVersion: order.version,
    items,
  } satisfies AddItemsBody);

export function sendLine(order: Order, lineId: string, requestId: string, quantity: number | undefined) {
  const body: SendLineBody = { requestId, expectedVersion: order.version };
  if (quantity !== undefined) body.quantity = quantity;
  return answerOrder(`${linePath(order.id, lineId)}/send`, body);
}

export function holdLine(order: Order, lineId: string, quantity: number | undefined) {
  const body: HoldLineBody = { expectedVersion: order.version };
  if (quantity !== undefined) body.quantity = quantity;
  return apiObject<Order>('POST', `${linePath(order.id, lineId)}/hold`, body);
}

export const cancelHeldLine = (order: Order, lineId: string) =>
  apiObject<Order>('POST', `${linePath(order.id, lineId)}/cancel`, {
    expectedVersion: order.version,
    reason: '',
  } satisfies CancelLineBody);

/** "−" and remove on a dish that the kitchen has not seen. */
export const changeUnsentQuantity = (order: Order, lineId: string, requestId: string, quantity: number) =>
  answerOrder(`${linePath(order.id, lineId)}/change`, {
    requestId,
    expectedVersion: order.version,
    quantity,
  } satisfies QuantityChangeBody);

export const lineHistory = (order: Order, lineId: string) =>
  apiObject<LineHistory>('GET', `${linePath(order.id, lineId)}/history`);

export const previewChange = (order: Order, lineId: string, body: Omit<ChangePreviewBody, 'preview' | 'expectedVersion'>) =>
  apiObject<ChangePreviewAnswer>('POST', `${linePath(order.id, lineId)}/change`, {
    preview: true,
    expectedVersion: order.version,
    ...body,
  } satisfies ChangePreviewBody);

export const commitChange = (order: Order, lineId: string, body: Omit<ChangeCommitBody, 'expectedVersion'>) =>
  answerOrder(`${linePath(order.id, lineId)}/change`, { ...body, expectedVersion: order.version } satisfies ChangeCommitBody);

export const setLinePrice = (order: Order, lineId: string, priceMinor: number | null) =>
  apiObject<Order>('POST', `${linePath(order.id, lineId)}/price`, {
    expectedVersion: order.version,
    priceMinor,
  } satisfies LinePriceBody);

export const withdrawChange = (order: Order, changeId: string) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/changes/${pathPart(changeId)}/withdraw`, {});

export const sendOrder = (order: Order) =>
  answerOrder(`${orderPath(order.id)}/send`, { expectedVersion: order.version } satisfies VersionBody);

export const completeOrder = (order: Order) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/complete`, { expectedVersion: order.version } satisfies VersionBody);

export const cancelOrder = (order: Order, reason: string) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/cancel`, { expectedVersion: order.version, reason } satisfies CancelOrderBody);

export const chargePlatform = (order: Order) => apiRequest('POST', `${orderPath(order.id)}/charge-platform`, {});

export const setPriceType = (order: Order, priceTypeId: string | null) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/price-type`, {
    expectedVersion: order.version,
    priceTypeId,
  } satisfies PriceTypeBody);

export const moveOrder = (order: Order, tableId: string) =>
  apiObject<Order>('POST', `${orderPath(order.id)}/move`, { expectedVersion: order.version, tableId } satisfies MoveOrderBody);

/** The merge group of an order, or null when it is in none. */
export async function loadMergeGroup(orderId: string): Promise<MergeGroup | null> {
  const answer = await apiRequest<MergeGroup | null>('GET', `${orderPath(orderId)}/merge-group`);
  return answer && typeof answer === 'object' && Array.isArray(answer.members) ? answer : null;
}

export const billMergedTables = (orderId: string, requestId: string) =>
  apiRequest('POST', `${orderPath(orderId)}/bill-merged-tables`, { requestId });

export const requestBill = (orderId: string) => apiRequest('POST', `${orderPath(orderId)}/bill-request`, {});

export const cancelBillRequest = (requestId: string) =>
  apiRequest('POST', `/api/v1/bill-requests/${pathPart(requestId)}/cancel`, { reason: '' });
