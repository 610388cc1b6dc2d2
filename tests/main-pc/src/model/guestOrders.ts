import type { GuestOrderLine } from '../../../../web/src/api/contract/index.ts';
import { fail } from '../errors.ts';
import type { LineRecord, OrderRecord } from './orders.ts';
import type { Restaurant } from './restaurant.ts';

/**
 * A line of an order that came from outside the till (a guest at a table's
 * QR, the Food Delivery App, a delivery platform): priced where it was
 * ordered, matched to a dish of the menu (or not yet, for a platform).
 */
export interface GuestLineRecord {
  /** Null: not matched to the menu yet. */
  menuItemId: string | null;
  name: string;
  variantId: string | null;
  variantName: string | null;
  options: { name: string; priceMinor: number }[];
  notes: string | null;
  quantity: number;
  unitPriceMinor: number;
}

export const guestLineTotal = (l: GuestLineRecord) => l.quantity * (l.unitPriceMinor + l.options.reduce((a, o) => a + o.priceMinor, 0));

export function guestLineView(l: GuestLineRecord, index: number): GuestOrderLine {
  return {
    itemId: l.menuItemId ?? `unmatched-${index + 1}`,
    quantity: l.quantity,
    name: l.name,
    variantName: l.variantName,
    options: l.options.map((o) => o.name),
    notes: l.notes,
    amountMinor: guestLineTotal(l),
  };
}

/** The guest's lines as till lines at the prices the guest was shown. */
export function tillLines(r: Restaurant, lines: GuestLineRecord[]): LineRecord[] {
  return lines.map((l) => {
    const item = l.menuItemId ? r.menu.items.find((i) => i.id === l.menuItemId) : undefined;
    if (!item) fail(409, 'UNMAPPED_ITEMS', `${l.name} is not matched to your menu yet.`);
    if (!item!.isAvailable) fail(409, 'ITEM_SOLD_OUT', `${item!.name} is sold out.`);
    return {
      id: r.nextId('line'),
      groupId: null,
      menuItemId: item!.id,
      variantId: l.variantId,
      itemName: item!.name,
      variantName: l.variantName,
      modifiers: l.options.map((o, i) => ({ id: `guest-option-${i + 1}`, name: o.name, priceMinor: o.priceMinor })),
      notes: l.notes ?? '',
      quantity: l.quantity,
      unitPriceMinor: l.unitPriceMinor,
      modifiersPriceMinor: l.options.reduce((a, o) => a + o.priceMinor, 0),
      status: 'new',
      held: false,
      priceByHand: false,
      foodType: item!.foodType as LineRecord['foodType'],
      cancelReason: '',
      kitchenSectionId: item!.kitchenSectionId,
      categoryId: item!.categoryId,
      statusAt: r.clock.now(),
    } satisfies LineRecord;
  });
}

/**
 * How far the till order of an accepted guest order has got, in the words
 * the guest screens use: accepted, preparing, ready, out for delivery,
 * served, completed or cancelled.
 */
export function tillProgress(order: OrderRecord | undefined): string {
  if (!order) return 'accepted';
  if (order.status === 'completed') return 'completed';
  if (order.status === 'cancelled') return 'cancelled';
  if (order.deliveryStatus === 'picked_up') return 'out_for_delivery';
  if (order.deliveryStatus === 'delivered') return 'completed';
  const live = order.lines.filter((l) => l.status !== 'cancelled');
  if (live.length > 0 && live.every((l) => l.status === 'served')) return 'served';
  if (live.some((l) => l.status === 'ready') && live.every((l) => l.status === 'ready' || l.status === 'served')) return 'ready';
  if (live.some((l) => l.status === 'preparing' || l.status === 'ready' || l.status === 'served')) return 'preparing';
  return 'accepted';
}

export const GUEST_STATUS_LABELS: Record<string, string> = {
  received: 'Waiting for you',
  accepted: 'Accepted',
  preparing: 'Being prepared',
  ready: 'Ready',
  out_for_delivery: 'Out for delivery',
  served: 'Served',
  completed: 'Completed',
  rejected: 'Rejected',
  cancelled: 'Cancelled',
  expired: 'Not answered',
};

/** Reads guest lines from a test control's body: {menuItemId, quantity, variantId?, options?, notes?, priceMinor?}. */
export function guestLinesFrom(r: Restaurant, raw: unknown): GuestLineRecord[] {
  if (!Array.isArray(raw) || raw.length === 0) fail(422, 'VALIDATION_FAILED', 'Send at least one item.', { items: 'Needs at least 1.' });
  return (raw as Record<string, unknown>[]).map((entry, index) => {
    const menuItemId = typeof entry.menuItemId === 'string' ? entry.menuItemId : null;
    const item = menuItemId ? r.menu.items.find((i) => i.id === menuItemId) : undefined;
    const name = typeof entry.name === 'string' ? entry.name : item?.name;
    if (!name) fail(422, 'VALIDATION_FAILED', 'Name the item or give a dish of the menu.', { [`items.${index}.name`]: 'Required.' });
    const variant = item && typeof entry.variantId === 'string' ? item.variants.find((v) => v.id === entry.variantId) : undefined;
    const price = typeof entry.priceMinor === 'number' ? entry.priceMinor : (variant?.priceMinor ?? item?.priceMinor ?? 0);
    return {
      menuItemId: item ? item.id : null,
      name: name!,
      variantId: variant?.id ?? null,
      variantName: variant?.name ?? null,
      options: Array.isArray(entry.options) ? (entry.options as { name: string; priceMinor?: number }[]).map((o) => ({ name: String(o.name), priceMinor: Number(o.priceMinor ?? 0) })) : [],
      notes: typeof entry.notes === 'string' && entry.notes !== '' ? entry.notes : null,
      quantity: typeof entry.quantity === 'number' ? entry.quantity : 1,
      unitPriceMinor: price ?? 0,
    };
  });
}
