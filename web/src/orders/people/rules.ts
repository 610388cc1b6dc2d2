import type { Order } from '../../api/contract/orders';
import type { OrderDraft } from '../draft';

/** The people of an order as the rows edit them: texts, empty where the order has nothing. */
export interface PeopleCopy {
  guests: string;
  phone: string;
  name: string;
  address: string;
  note: string;
}

export const copyOf = (order: Order): PeopleCopy => ({
  guests: order.guests === null || order.guests === undefined ? '' : String(order.guests),
  phone: order.customerPhone ?? '',
  name: order.customerName ?? '',
  address: order.deliveryAddress ?? '',
  note: order.notes ?? '',
});

export const draftCopy = (d: OrderDraft): PeopleCopy => ({ guests: d.guests, phone: d.phone, name: d.name, address: d.address, note: d.note });

/** Who may change the people: on an order, staff who may modify it or settle bills while it is neither closed nor billed. */
export const mayEditPeople = (order: Order | null, locked: boolean, can: (p: string) => boolean, canCreate: boolean) =>
  order ? !locked && (can('orders.modify') || can('bills.settle')) : canCreate;

const delivery = (order: Order) => order.orderType === 'delivery';

export function differs(local: PeopleCopy, order: Order): boolean {
  const saved = copyOf(order);
  return (
    local.guests !== saved.guests ||
    local.phone !== saved.phone ||
    local.name !== saved.name ||
    local.note !== saved.note ||
    (delivery(order) && local.address !== saved.address)
  );
}

export const hasSavedPerson = (order: Order | null) => Boolean(order && ((order.customerName ?? '').trim() || (order.customerPhone ?? '').trim()));

/** The person as one line and its tooltip: the name (or the phone), the phone, and for a delivery the address. */
export function personSummary(order: Order, withAddress: boolean): { main: string; phone: string; address: string; title: string } {
  const name = (order.customerName ?? '').trim();
  const phone = (order.customerPhone ?? '').trim();
  const address = withAddress && delivery(order) ? (order.deliveryAddress ?? '').trim() : '';
  return { main: name || phone, phone: name ? phone : '', address, title: [name, phone, address].filter(Boolean).join(' · ') };
}

/** A whole decimal number, or null. */
export const readGuests = (text: string): number | null => (/^\s*\d+\s*$/u.test(text) ? Number.parseInt(text, 10) : null);

export interface PeoplePatch {
  expectedVersion: number;
  guests?: number;
  customerName?: string;
  customerPhone?: string;
  deliveryAddress?: string;
  notes?: string;
}

/** The save of the Modern rows: every field from the copy; guests left out when they are not a number. */
export function peoplePatch(order: Order, local: PeopleCopy): PeoplePatch {
  const body: PeoplePatch = { expectedVersion: order.version };
  const guests = readGuests(local.guests);
  if (guests !== null) body.guests = guests;
  body.customerName = local.name;
  body.customerPhone = local.phone;
  if (delivery(order)) body.deliveryAddress = local.address;
  body.notes = local.note;
  return body;
}
