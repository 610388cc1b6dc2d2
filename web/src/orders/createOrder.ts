import { useCallback, useEffect, useRef, useState } from 'react';
import { apiObject, errorText } from '../api/client';
import type { CreateOrderBody, LineRequest, Order, OrderType } from '../api/contract/orders';
import { createSettled, CREATION_CHECKING, defaultCalls, settleOpened, unsettledText, type CreationHooks } from './pendingCreation';
import { newRequestId } from '../api/requestId';
import type { OrderDraft } from './draft';
import { orderMadeFor } from './newOrderCustomer';
import type { NewOrderResult } from './newOrderForm';

export const createOrder = (body: CreateOrderBody) => apiObject<Order>('POST', '/api/v1/orders', body);

/** Every creation from this station: an earlier one whose answer was lost is settled first (see `createSettled`). */
export const createFromStation = (body: CreateOrderBody, hooks: CreationHooks = {}) => createSettled(body, hooks, defaultCalls(createOrder));

/** An order opened here settles this person's unsettled creation it could be; a text to say, or null. */
export const settleOpenedOrder = (order: Order) => settleOpened(order, defaultCalls(createOrder));

/**
 * A tap that opens an order. After a lost answer the same request id goes
 * once more by itself: the main PC answers with the order it made, or makes it now.
 */
export const createOrderOnce = (body: CreateOrderBody, hooks: CreationHooks = {}) => createFromStation(body, hooks);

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
  /** A new dialog begins: it says what this station has not settled yet, else nothing. */
  begin: () => void;
  /** Sends the body that `build` makes; the order to open, or undefined on failure. */
  create: (build: (requestId: string) => CreateOrderBody) => Promise<Order | undefined>;
}

/**
 * Creating an order from a dialog. A creation whose answer was lost is sent
 * again by itself with its own request id; while still no answer tells, it
 * stays this station's to settle, and the next press of any creation settles
 * it first: a press for the same order opens the order it made, holding what
 * was typed since, instead of a second one. `note` is told about an earlier
 * press's order that this press is not.
 */
export function useOrderCreation(note?: (text: string) => void): OrderCreation {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const noteRef = useRef(note);
  useEffect(() => {
    noteRef.current = note;
  });

  // Each dialog opened is a press of its own; pressed again in it, what was typed since corrects it.
  const dialog = useRef('');
  const begin = useCallback(() => {
    dialog.current = newRequestId();
    setError(unsettledText());
  }, []);

  const create = useCallback(async (build: (requestId: string) => CreateOrderBody) => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      const order = await createFromStation(build(''), {
        checking: () => setError(CREATION_CHECKING),
        note: (text) => noteRef.current?.(text),
        dialog: dialog.current || undefined,
      });
      orderMadeFor(order.customerId);
      return order;
    } catch (failure) {
      setError(errorText(failure));
      return undefined;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  return { busy, error, begin, create };
}
