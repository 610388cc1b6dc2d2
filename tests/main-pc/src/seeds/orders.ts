import type { LineStatus, OrderType } from '../../../../web/src/api/contract/index.ts';
import { addPayment, billedLines, makeBill } from '../model/bills.ts';
import { newTicket } from '../model/kitchen.ts';
import { newOrder, type LineRecord, type OrderRecord } from '../model/orders.ts';
import { itemPrice } from '../model/pricing.ts';
import type { Restaurant } from '../model/restaurant.ts';

export interface SeedLine {
  item: string;
  quantity: number;
  variant?: string;
  modifiers?: string[];
  notes?: string;
  status?: LineStatus;
  held?: boolean;
}

export interface SeedOrder {
  type: OrderType;
  table?: string;
  guests?: number;
  by: string;
  minutesAgo: number;
  customer?: { name: string; phone: string; address?: string };
  priceTypeId?: string;
  platform?: { id: string; orderNo: string };
  lines: SeedLine[];
  /** Make the bill; with `paidWith`, settle it with that method. */
  bill?: { paidWith?: string; tenderedMinor?: number };
  billRequested?: boolean;
}

function seedLine(r: Restaurant, order: OrderRecord, given: SeedLine, at: number): LineRecord {
  const item = r.menu.items.find((i) => i.id === given.item);
  if (!item) throw new Error(`seed: no menu item ${given.item}`);
  const variant = given.variant ? (item.variants.find((v) => v.id === given.variant) ?? null) : (item.variants.find((v) => v.isActive !== false) ?? null);
  const groups = r.menu.modifierGroups.filter((g) => item.modifierGroupIds.includes(g.id));
  // Without a choice, the first options of each group that needs one.
  const wanted = given.modifiers ?? groups.flatMap((g) => g.modifiers.slice(0, g.minSelect).map((m) => m.id));
  const mods = groups.flatMap((g) => g.modifiers).filter((m) => wanted.includes(m.id));
  const price = itemPrice(item, variant, order.priceChannel, order.priceTypeId, false) ?? 25000;
  return {
    id: r.nextId('line'),
    groupId: null,
    menuItemId: item.id,
    variantId: variant?.id ?? null,
    itemName: item.name,
    variantName: variant?.name ?? null,
    modifiers: mods.map((m) => ({ id: m.id, name: m.name, priceMinor: m.priceMinor })),
    notes: given.notes ?? '',
    quantity: given.quantity,
    unitPriceMinor: price,
    modifiersPriceMinor: mods.reduce((a, m) => a + m.priceMinor, 0),
    status: given.status ?? 'sent',
    held: given.held ?? false,
    priceByHand: itemPrice(item, variant, order.priceChannel, order.priceTypeId, false) === null,
    foodType: item.foodType as LineRecord['foodType'],
    cancelReason: '',
    kitchenSectionId: item.kitchenSectionId,
    categoryId: item.categoryId,
    statusAt: at,
  };
}

/**
 * An order as the till would have left it: its lines in their kitchen
 * states, a ticket for what was sent, and a bill (paid or not) when asked.
 */
export function seedOrder(r: Restaurant, given: SeedOrder): OrderRecord {
  const at = r.clock.now() - given.minutesAgo * 60_000;
  const platform = given.platform ? r.platforms.find((p) => p.id === given.platform!.id) : undefined;
  const order = newOrder(r, {
    orderType: given.type,
    createdById: given.by,
    tableId: given.table ?? null,
    guests: given.guests ?? (given.type === 'dine_in' ? 2 : null),
    customerName: given.customer?.name ?? null,
    customerPhone: given.customer?.phone ?? null,
    deliveryAddress: given.customer?.address ?? null,
    priceTypeId: given.priceTypeId ?? null,
    source: platform ? (platform.legacySource as OrderRecord['source']) : 'direct',
    platformId: platform?.id ?? null,
    platformName: platform?.name ?? null,
    platformOrderNo: given.platform?.orderNo ?? null,
    createdAt: at,
  });
  order.lines = given.lines.map((l) => seedLine(r, order, l, at));
  const sent = order.lines.filter((l) => l.status !== 'new' && l.status !== 'cancelled');
  if (sent.length > 0) newTicket(r, order, given.by, sent, { createdAt: at + 60_000 });
  if (given.billRequested) {
    const id = r.nextId('breq');
    order.billRequest = { id, status: 'pending', acceptedByName: null };
    r.billRequests.push({ id, orderId: order.id, status: 'pending', requestedById: given.by, requestedAt: at + given.minutesAgo * 50_000, acceptedByName: null, reason: '' });
  }
  if (given.bill) {
    const bill = makeBill(r, order, given.by, billedLines(r, order), false);
    bill.createdAt = at + given.minutesAgo * 30_000;
    const method = given.bill.paidWith ? r.billing.paymentMethods.find((m) => m.id === given.bill!.paidWith) : undefined;
    if (method) {
      addPayment(r, bill, method, bill.totals.totalMinor, given.bill.tenderedMinor ?? null, method.kind === 'upi' ? `UPI${400000 + bill.billNo}` : null, given.by);
      bill.status = 'paid';
      order.status = 'completed';
      order.closedAt = bill.createdAt + 120_000;
      for (const line of order.lines) if (line.status !== 'cancelled') line.status = 'served';
    }
  }
  return order;
}

/** Saffron Table at lunch: tables in every state, a parcel, a Swiggy order and the morning's settled bills. */
export function seedDemoOrders(r: Restaurant): void {
  const closed: SeedOrder[] = [
    { type: 'dine_in', table: 't-hall-1', by: 'u-cashier', minutesAgo: 210, lines: [{ item: 'it-masala-dosa', quantity: 2 }, { item: 'it-filter-coffee', quantity: 2, modifiers: ['mod-sugar-less'] }], bill: { paidWith: 'pm-cash', tenderedMinor: 50000 } },
    { type: 'takeaway', by: 'u-cashier', minutesAgo: 180, customer: { name: 'Kavya Menon', phone: '98450 12345' }, lines: [{ item: 'it-chicken-biryani', quantity: 2, variant: 'va-cb-full' }], bill: { paidWith: 'pm-upi' } },
    { type: 'dine_in', table: 't-garden-2', guests: 4, by: 'u-manager', minutesAgo: 150, lines: [{ item: 'it-paneer-butter', quantity: 1 }, { item: 'it-butter-naan', quantity: 4 }, { item: 'it-dal-makhani', quantity: 1 }, { item: 'it-lassi', quantity: 2, variant: 'va-lassi-large' }], bill: { paidWith: 'pm-card' } },
  ];
  for (const given of closed) seedOrder(r, given);

  const open: SeedOrder[] = [
    // Preparing.
    { type: 'dine_in', table: 't-hall-2', guests: 2, by: 'u-waiter', minutesAgo: 25, lines: [{ item: 'it-paneer-tikka', quantity: 1, modifiers: ['mod-medium'], status: 'preparing' }, { item: 'it-butter-naan', quantity: 3, status: 'preparing' }, { item: 'it-masala-chai', quantity: 2, modifiers: ['mod-sugar-normal'], status: 'served' }] },
    // Items not sent yet.
    { type: 'dine_in', table: 't-hall-5', guests: 4, by: 'u-waiter', minutesAgo: 6, lines: [{ item: 'it-chicken-65', quantity: 1, modifiers: ['mod-hot'], status: 'new', notes: 'Less spicy' }, { item: 'it-veg-biryani', quantity: 2, status: 'new' }] },
    // Food ready.
    { type: 'dine_in', table: 't-hall-9', guests: 3, by: 'u-waiter', minutesAgo: 32, lines: [{ item: 'it-butter-chicken', quantity: 1, variant: 'va-bc-full', status: 'ready' }, { item: 'it-garlic-naan', quantity: 3, status: 'ready' }, { item: 'it-jeera-rice', quantity: 1, status: 'served' }] },
    // Billed, waiting for payment.
    { type: 'dine_in', table: 't-hall-7', guests: 6, by: 'u-cashier', minutesAgo: 70, lines: [{ item: 'it-tandoori-chicken', quantity: 1, variant: 'va-tc-full', status: 'served' }, { item: 'it-mutton-rogan', quantity: 2, status: 'served' }, { item: 'it-butter-naan', quantity: 6, status: 'served' }, { item: 'it-gulab-jamun', quantity: 3, status: 'served' }], bill: {} },
    // Bill asked for by the waiter.
    { type: 'dine_in', table: 't-garden-3', guests: 2, by: 'u-waiter', minutesAgo: 55, lines: [{ item: 'it-idli', quantity: 2, status: 'served' }, { item: 'it-medu-vada', quantity: 1, status: 'served' }, { item: 'it-filter-coffee', quantity: 2, modifiers: ['mod-sugar-none'], status: 'served' }], billRequested: true },
    // A corporate lunch on the non-AC garden's rates, with a dish on hold.
    { type: 'dine_in', table: 't-garden-6', guests: 5, by: 'u-cashier', minutesAgo: 15, priceTypeId: 'pt-corporate', lines: [{ item: 'it-paneer-tikka', quantity: 2, modifiers: ['mod-mild'], status: 'sent' }, { item: 'it-dal-makhani', quantity: 1, status: 'sent' }, { item: 'it-gulab-jamun', quantity: 5, status: 'new', held: true }] },
    { type: 'takeaway', table: 't-pickup-1', by: 'u-cashier', minutesAgo: 12, customer: { name: 'Rahul Verma', phone: '99000 11223' }, lines: [{ item: 'it-chicken-biryani', quantity: 1, variant: 'va-cb-half', status: 'preparing' }, { item: 'it-samosa', quantity: 2, modifiers: ['mod-mint'], status: 'ready' }] },
    { type: 'delivery', by: 'u-cashier', minutesAgo: 18, platform: { id: 'dp-swiggy', orderNo: '4521786' }, lines: [{ item: 'it-chicken-biryani', quantity: 2, variant: 'va-cb-full', status: 'preparing' }, { item: 'it-gulab-jamun', quantity: 2, status: 'sent' }] },
    { type: 'delivery', table: 't-delivery-1', by: 'u-cashier', minutesAgo: 9, customer: { name: 'Sneha Iyer', phone: '98860 44556', address: '4th Cross, 6th Block, Koramangala' }, lines: [{ item: 'it-masala-dosa', quantity: 3, modifiers: ['mod-butter'], status: 'sent' }, { item: 'it-filter-coffee', quantity: 3, modifiers: ['mod-sugar-normal'], status: 'sent' }] },
  ];
  for (const given of open) seedOrder(r, given);
}
