import type { Order, OrderLine } from '../api/contract/orders';
import { inputsKey } from '../api/requestId';

/** Items kept back: new and on hold; they are not part of the bill. */
export const heldItems = (order: Pick<Order, 'items'>): OrderLine[] => order.items.filter((l) => l.status === 'new' && l.held);

/** The count and subtotal the bill will have: the order's less what is on hold. */
export function billPreview(order: Pick<Order, 'items' | 'itemCount' | 'subtotalMinor'>): { count: number; subtotal: number } {
  const held = heldItems(order);
  return {
    count: order.itemCount - held.reduce((a, l) => a + l.quantity, 0),
    subtotal: order.subtotalMinor - held.reduce((a, l) => a + l.lineTotalMinor, 0),
  };
}

export const heldText = (held: readonly OrderLine[]) =>
  `Not taken, on hold: ${held.map((l) => `${l.quantity} × ${l.itemName}`).join(', ')}. It is taken off the order when the bill is made.`;

/**
 * The inputs a bill making's request id belongs to: the order alone. Nothing
 * is typed; the main PC bills the order as it stands, and a repeat is answered
 * with the bill the first press made.
 */
export const billRequestKey = (order: Pick<Order, 'id'>) => inputsKey(order.id);

/** A bill making answered with a bill that is void now: the press billed nothing that stands. */
export const voidSinceText = (invoiceNumber: string) =>
  `Bill ${invoiceNumber}, made by this press, is void now (taken back or voided at another till): nothing is billed. Pressing again bills the order as it stands now.`;

/**
 * A bill making answered as a repeat (with the bill as the first press made
 * it) whose bill could not be read again: it may have been paid, voided or
 * taken back since, so it is not shown to take money as it was then.
 */
export const billUnreadText = (invoiceNumber: string) =>
  `Bill ${invoiceNumber} was made by this press, but it could not be read again: it may have changed since at another till (paid, voided or taken back). Try again reads it before any money is taken.`;
