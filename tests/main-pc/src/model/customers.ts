import type { Customer, DeliveryPerson, RiderCash } from '../../../../web/src/api/contract/index.ts';
import { notFound } from '../errors.ts';
import type { OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

export interface CustomerRecord {
  id: string;
  name: string;
  phone: string | null;
  email: string | null;
  address: string | null;
  notes: string | null;
  birthday: string | null;
  anniversary: string | null;
  priceTypeId: string | null;
  creditEnabled: boolean;
  creditLimitMinor: number | null;
  balanceMinor: number;
  /** Orders from before the restaurant's records here began (the book was brought over). */
  earlierOrders: number;
  createdAt: number;
}

export interface DeliveryPersonRecord {
  id: string;
  name: string;
  phone: string | null;
  isActive: boolean;
  /** Cash collected at the door and not yet handed over, one entry per delivery. */
  cashHeld: { orderId: string; orderNumber: number; amountMinor: number }[];
}

export function findCustomer(r: Restaurant, id: string): CustomerRecord {
  return r.customers.find((c) => c.id === id) ?? notFound('This customer is not in the customer book.');
}

export function customerView(r: Restaurant, c: CustomerRecord): Customer {
  let orders = 0;
  for (const order of r.orders.values()) if (order.customerId === c.id && order.status !== 'cancelled') orders += 1;
  return {
    id: c.id,
    name: c.name,
    phone: c.phone,
    address: c.address,
    creditEnabled: c.creditEnabled,
    creditLimitMinor: c.creditLimitMinor,
    balanceMinor: c.balanceMinor,
    orderCount: c.earlierOrders + orders,
    email: c.email,
    notes: c.notes,
    birthday: c.birthday,
    anniversary: c.anniversary,
    priceTypeId: c.priceTypeId,
  };
}

const digits = (text: string) => text.replace(/\D/gu, '');

/**
 * Customers whose name holds the search (any letter case) or, for a search
 * typed as a phone number, whose phone holds its digits, so "98450 12" finds
 * "98450 12345" however it was spaced.
 */
export function searchCustomers(r: Restaurant, search: string): CustomerRecord[] {
  const text = search.trim().toLowerCase();
  // Only a search that looks like a phone number is matched against phones.
  const wanted = /^[0-9+()\-\s]+$/u.test(text) ? digits(text) : '';
  const found = text === '' ? r.customers : r.customers.filter((c) => c.name.toLowerCase().includes(text) || (wanted.length > 0 && digits(c.phone ?? '').includes(wanted)));
  return [...found].sort((a, b) => a.name.localeCompare(b.name, 'en'));
}

/** Puts a saved customer on an order (or takes it off with null); the typed name and phone follow the book. */
export function attachCustomer(order: OrderRecord, customer: CustomerRecord | null): void {
  if (!customer) {
    order.customerId = null;
    order.customerCredit = false;
    if (order.deliveryPayment === 'credit') order.deliveryPayment = null;
    return;
  }
  order.customerId = customer.id;
  order.customerName = customer.name;
  order.customerPhone = customer.phone;
  if (order.orderType === 'delivery' && customer.address && !order.deliveryAddress) order.deliveryAddress = customer.address;
  order.customerCredit = customer.creditEnabled;
  if (order.deliveryPayment === 'credit' && !customer.creditEnabled) order.deliveryPayment = null;
}

export function findDeliveryPerson(r: Restaurant, id: string): DeliveryPersonRecord {
  return r.deliveryPersons.find((p) => p.id === id) ?? notFound('This delivery person does not exist.');
}

/** A delivery is on the way until it is delivered or the order is closed. */
export function onTheWay(order: OrderRecord): boolean {
  return order.status === 'open' && order.deliveryStatus !== 'delivered';
}

export function deliveryPersonView(r: Restaurant, p: DeliveryPersonRecord): DeliveryPerson {
  let open = 0;
  for (const order of r.orders.values()) if (order.deliveryPersonId === p.id && onTheWay(order)) open += 1;
  return { id: p.id, name: p.name, isActive: p.isActive, phone: p.phone, openOrders: open };
}

export function riderCashView(r: Restaurant): RiderCash[] {
  return r.deliveryPersons
    .filter((p) => p.cashHeld.length > 0)
    .map((p) => ({
      deliveryPersonId: p.id,
      name: p.name,
      amountMinor: p.cashHeld.reduce((a, c) => a + c.amountMinor, 0),
      collections: p.cashHeld.map((c) => ({ ...c })),
    }));
}
