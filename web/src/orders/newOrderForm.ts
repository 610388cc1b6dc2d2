import type { Customer } from '../api/contract/customers';
import type { DeliveryPerson } from '../api/contract/delivery';
import type { OrderType } from '../api/contract/orders';
import { formatMoney } from '../ui/money';

/** What the new-order dialog hands its host, one of three shapes. */
export type NewOrderResult =
  | { guests: number }
  | { platformId: string; platformOrderNo: string }
  | {
      source: 'direct';
      customerName: string;
      customerPhone: string;
      deliveryAddress?: string;
      deliveryPersonId?: string;
      customerId?: string;
    };

const TITLES: Record<OrderType, string> = { dine_in: 'New dine-in order', takeaway: 'New takeaway order', delivery: 'New delivery order' };

export const newOrderTitle = (type: OrderType, place?: string | null) => (place ? `${TITLES[type]} · ${place}` : TITLES[type]);

export const GUEST_CHOICES = [1, 2, 3, 4, 5, 6, 7, 8];

/**
 * What to look saved customers up by: the phone's digits once there are four
 * of them, else a name of two letters or more, else nothing.
 */
export function customerSearchTerm(phone: string, name: string): string | null {
  const digits = phone.replace(/\D/gu, '');
  if (digits.length >= 4) return digits;
  const trimmed = name.trim();
  return trimmed.length >= 2 ? trimmed : null;
}

/** The note at the end of a suggestion: how often they ordered, and what they owe. */
export function suggestionNote(c: Pick<Customer, 'orderCount' | 'balanceMinor'>): string {
  const orders = `${c.orderCount} ${c.orderCount === 1 ? 'order' : 'orders'}`;
  return c.balanceMinor > 0 ? `${orders} · owes ${formatMoney(c.balanceMinor)}` : orders;
}

export function personLabel(p: Pick<DeliveryPerson, 'name' | 'phone' | 'openOrders'>): string {
  return `${p.name}${p.phone ? ` · ${p.phone}` : ''}${p.openOrders > 0 ? ` (${p.openOrders} on the way)` : ''}`;
}

export const platformNumberError = (name: string) => `Enter the ${name} order number.`;

export type PlatformKind = 'direct' | 'swiggy' | 'zomato' | 'uber_eats' | 'express' | 'custom';

export function platformKind(legacySource: string): PlatformKind {
  return legacySource === 'swiggy' || legacySource === 'zomato' || legacySource === 'uber_eats' || legacySource === 'express' ? legacySource : 'custom';
}

/** A name in two parts: at the first blank, or (one word) its larger half first. */
export function splitName(name: string, atBlankOnly = false): [string, string] {
  const blank = name.indexOf(' ');
  if (blank > 0) return [name.slice(0, blank), name.slice(blank + 1)];
  if (atBlankOnly) return [name, ''];
  const half = Math.ceil(name.length / 2);
  return [name.slice(0, half), name.slice(half)];
}
