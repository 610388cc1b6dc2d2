import { useCallback, useRef, useState } from 'react';
import { apiObject, errorText } from '../api/client';
import type { CreateOrderBody, LineRequest, Order, OrderType } from '../api/contract/orders';
import { writeOrRecheck } from '../api/lostAnswer';
import { requestFor, type KeptRequest } from '../api/requestId';
import { mainPcAnswered } from './api';
import type { OrderDraft } from './draft';
import type { NewOrderResult } from './newOrderForm';

export const createOrder = (body: CreateOrderBody) => apiObject<Order>('POST', '/api/v1/orders', body);

/**
 * A tap that opens an order. After a lost answer the same request id goes
 * once more: the main PC answers with the order it made, or makes it now.
 */
export const createOrderOnce = (body: CreateOrderBody) =>
  writeOrRecheck(
    () => createOrder(body),
    () => createOrder(body),
  );

/** The new-order dialog's body: its type, the table or box it was opened for, and its result. */
export function dialogOrderBody(requestId: string, orderType: OrderType, tableId: string | null | undefined, result: NewOrderResult): CreateOrderBody {
  const body: CreateOrderBody = { requestId, orderType, ...result };
  if (tableId) body.tableId = tableId;
  return body;
}

/** The Modern layout's first item on a free table creates the order from the draft. */
export function firstItemBody(
  requestId: string,
  tableId: string,
  draft: OrderDraft,
  line: LineRequest,
  rate: { id: string | null; allowed: boolean },
): CreateOrderBody {
  const body: CreateOrderBody = { requestId, orderType: 'dine_in', tableId, items: [line] };
  const guests = /^\d+$/u.test(draft.guests.trim()) ? Number.parseInt(draft.guests.trim(), 10) : NaN;
  if (Number.isFinite(guests)) body.guests = guests;
  if (draft.name.trim()) body.customerName = draft.name.trim();
  if (draft.phone.trim()) body.customerPhone = draft.phone.trim();
  if (draft.customerId) body.customerId = draft.customerId;
  if (draft.note.trim()) body.notes = draft.note.trim();
  if (rate.id && rate.allowed) body.priceTypeId = rate.id;
  return body;
}

export const quickBillBody = (requestId: string): CreateOrderBody => ({ requestId, orderType: 'takeaway', source: 'direct' });

/** The Classic layout's tap on a free table. */
export const freeTableBody = (requestId: string, tableId: string): CreateOrderBody => ({ requestId, orderType: 'dine_in', tableId, guests: 2 });

export interface OrderCreation {
  busy: boolean;
  error: string | null;
  /** Forget the last attempt's error and request id: a new dialog begins. */
  begin: () => void;
  /** Sends the body that `build` makes with this attempt's request id; the created order, or undefined on failure. */
  create: (build: (requestId: string) => CreateOrderBody) => Promise<Order | undefined>;
}

/** What a create body asks for, its request id left out. */
export function createInputsKey(body: CreateOrderBody): string {
  const { requestId: _id, ...inputs } = body;
  return JSON.stringify(inputs);
}

/**
 * Creating an order from a dialog. One request id serves the dialog's inputs
 * until the main PC answers: a retry after a lost answer with the same inputs
 * sends the same id, so the main PC hands back the order it already made
 * instead of opening a second one; changed inputs are a new order, with a new
 * id. A refusal was answered (nothing was made), so the next attempt gets a new id.
 */
export function useOrderCreation(): OrderCreation {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const kept = useRef<KeptRequest | null>(null);
  const running = useRef(false);

  const begin = useCallback(() => {
    kept.current = null;
    setError(null);
  }, []);

  const create = useCallback(async (build: (requestId: string) => CreateOrderBody) => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    setError(null);
    const asked = build('');
    kept.current = requestFor(kept.current, createInputsKey(asked));
    try {
      const order = await createOrder({ ...asked, requestId: kept.current.requestId });
      kept.current = null;
      return order;
    } catch (failure) {
      if (mainPcAnswered(failure)) kept.current = null;
      setError(errorText(failure));
      return undefined;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  return { busy, error, begin, create };
}
