import { apiObject, pathPart } from '../../api/client';
import type { Order } from '../../api/contract/orders';
import { loadOrder, onOrder, orderWrite } from '../api';
import type { PeoplePatch } from './rules';

const same = (held: string | null | undefined, typed: string) => (held ?? '').trim() === typed.trim();

/** Whether the order holds every field of the patch (the main PC keeps texts trimmed). */
export const holdsPeople = (order: Order, body: PeoplePatch) =>
  (body.guests === undefined || order.guests === body.guests) &&
  (['customerName', 'customerPhone', 'deliveryAddress', 'notes'] as const).every((field) => body[field] === undefined || same(order[field], body[field]));

/** After a lost answer: done when the order holds what was typed, whoever typed it. */
export const patchPeople = (order: Pick<Order, 'id' | 'orderNumber'>, body: PeoplePatch) =>
  orderWrite(
    { id: order.id, version: body.expectedVersion },
    () => apiObject<Order>('PATCH', `/api/v1/orders/${pathPart(order.id)}`, body),
    (now) => holdsPeople(now, body),
    onOrder('what was typed may have been saved on the order', order),
  );

/**
 * After a save that failed: the order as the main PC holds it now, so what
 * another till saved meanwhile shows beside the failure. Unread, it stays.
 */
export const showHeldPeople = (orderId: string, onSaved: (order: Order) => void) =>
  loadOrder(orderId).then(onSaved, () => undefined);
