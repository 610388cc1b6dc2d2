import { ApiError, apiObject, apiRequest, pathPart, requireObject } from '../api/client';
import { answerMayBeLost, HoldsOtherwise, type MaybeMade, writeOrRecheck } from '../api/lostAnswer';
import { kitchenAnsweredText } from './changeRules';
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

/** Where to look after an order write whose outcome is not known. */
export const onOrder = (maybe: string, order: Pick<Order, 'orderNumber'>): MaybeMade => ({ maybe, check: `Look at order #${order.orderNumber} before you do it again.` });

/**
 * An order write sent against the order's version. After a lost answer the
 * order read again settles it: moved on and holding what was asked is done;
 * anything else is not what was asked (a version not moved: not made); unread,
 * it may have been made (`told`). Another till's same change on the same
 * version would have refused this one, so what is held is the state asked.
 */
export const orderWrite = (before: Pick<Order, 'id' | 'version'>, write: () => Promise<Order>, holds: (now: Order) => boolean, told: MaybeMade) =>
  writeOrRecheck(
    write,
    async () => {
      const now = await loadOrder(before.id);
      return now.version > before.version && holds(now) ? now : null;
    },
    told,
  );

const groupOf = (order: Order, lineId: string) => {
  const line = order.items.find((l) => l.id === lineId);
  const group = line ? (line.groupId ?? line.id) : lineId;
  return order.items.filter((l) => (l.groupId ?? l.id) === group);
};
const heldUnits = (order: Order, lineId: string) => groupOf(order, lineId).reduce((sum, l) => sum + (l.status === 'new' && l.held ? l.quantity : 0), 0);
const itemName = (order: Order, lineId: string) => order.items.find((l) => l.id === lineId)?.itemName ?? 'the dish';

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

/** After a lost answer: done when the dish has the units asked on hold more than it had. */
export function holdLine(order: Order, lineId: string, quantity: number | undefined) {
  const body: HoldLineBody = { expectedVersion: order.version };
  if (quantity !== undefined) body.quantity = quantity;
  const units = quantity ?? order.items.find((l) => l.id === lineId)?.quantity ?? 1;
  return orderWrite(
    order,
    () => apiObject<Order>('POST', `${linePath(order.id, lineId)}/hold`, body),
    (now) => heldUnits(now, lineId) >= heldUnits(order, lineId) + units,
    onOrder(`${itemName(order, lineId)} may have been put on hold`, order),
  );
}

/** After a lost answer: done when the held line is taken off. */
export const cancelHeldLine = (order: Order, lineId: string) =>
  orderWrite(
    order,
    () =>
      apiObject<Order>('POST', `${linePath(order.id, lineId)}/cancel`, {
        expectedVersion: order.version,
        reason: '',
      } satisfies CancelLineBody),
    (now) => !now.items.some((l) => l.id === lineId && l.status !== 'cancelled'),
    onOrder(`${itemName(order, lineId)} may have been taken off`, order),
  );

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

/** After a lost answer: done when the dish holds the rate asked (null: its menu rate, not typed by hand). */
export const setLinePrice = (order: Order, lineId: string, priceMinor: number | null) =>
  orderWrite(
    order,
    () =>
      apiObject<Order>('POST', `${linePath(order.id, lineId)}/price`, {
        expectedVersion: order.version,
        priceMinor,
      } satisfies LinePriceBody),
    (now) => now.items.some((l) => l.id === lineId && (priceMinor === null ? !l.priceByHand : l.unitPriceMinor === priceMinor)),
    onOrder(`the rate of ${itemName(order, lineId)} may have been changed`, order),
  );

/**
 * Takes back a cancel request that waits for the kitchen. After a lost answer
 * the dish's history says what became of the request: taken back is done; the
 * kitchen's answer, come first, is said.
 */
export const withdrawChange = (order: Order, changeId: string) =>
  writeOrRecheck(
    () => apiObject<Order>('POST', `${orderPath(order.id)}/changes/${pathPart(changeId)}/withdraw`, {}),
    async () => {
      const lineId = order.changeRequests.find((c) => c.id === changeId)?.itemId;
      if (!lineId) throw new Error('unknown request');
      const request = (await lineHistory(order, lineId)).requests.find((r) => r.id === changeId);
      if (!request || request.status === 'pending') return null;
      if (request.status !== 'withdrawn') throw new HoldsOtherwise(kitchenAnsweredText(request.status));
      return loadOrder(order.id);
    },
    onOrder('the cancel request may have been taken back', order),
  );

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

const asked = (o: Order) => o.billRequest !== null && (o.billRequest.status === 'pending' || o.billRequest.status === 'accepted');

/** A waiter's bill request. After a lost answer: done when the order's bill is asked for (the cashier is asked either way). */
export const requestBill = (order: Order) =>
  writeOrRecheck(
    () => apiRequest('POST', `${orderPath(order.id)}/bill-request`, {}),
    async () => {
      const now = await loadOrder(order.id);
      return asked(now) ? now : null;
    },
    onOrder('the bill may have been asked for', order),
  );

/** After a lost answer: done when the request no longer waits; one a cashier took first is said. */
export const cancelBillRequest = (order: Order, requestId: string) =>
  writeOrRecheck(
    () => apiRequest('POST', `/api/v1/bill-requests/${pathPart(requestId)}/cancel`, { reason: '' }),
    async () => {
      const now = await loadOrder(order.id);
      if (now.billRequest?.id === requestId && now.billRequest.status === 'accepted') {
        throw new HoldsOtherwise(`${now.billRequest.acceptedByName || 'The cashier'} took the bill request first and is making the bill.`);
      }
      return asked(now) && now.billRequest?.id === requestId ? null : now;
    },
    onOrder('the bill request may have been cancelled', order),
  );
