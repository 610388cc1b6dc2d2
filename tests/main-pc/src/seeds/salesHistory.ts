import type { OrderSource, OrderType } from '../../../../web/src/api/contract/index.ts';
import { billedLines, dayOf, invoiceNumber, recompute, type BillRecord, type PaymentRecord } from '../model/bills.ts';
import { addDays, businessDate, momentOn } from '../model/businessDay.ts';
import type { DeliveryFeeChange, DeliveryFeeMethod } from '../model/deliveryFees.ts';
import type { TicketRecord } from '../model/kitchen.ts';
import type { Discount } from '../model/money.ts';
import { channelFor, type LineRecord, type OrderRecord } from '../model/orders.ts';
import { itemPrice } from '../model/pricing.ts';
import type { Restaurant } from '../model/restaurant.ts';

/** [item id, quantity, variant id?] */
type Dish = [string, number, string?];

interface HistoryOrder {
  /** Business days before today. */
  day: number;
  /** Restaurant time; before 04:00 is the small hours after the business day. */
  at: [number, number];
  type: OrderType;
  table?: string;
  guests?: number;
  /** Who took the order. */
  by: string;
  /** Who made the bill and took the money (the cashier unless said). */
  cashier?: string;
  customer?: { name: string; phone: string; address?: string };
  source?: OrderSource;
  platform?: { id: string; orderNo: string };
  priceTypeId?: string;
  dishes: Dish[];
  /** Payment method ids, the last one takes what is left. */
  pay: string[];
  discount?: { discount: Discount; reason: string };
  /** A first bill voided before the one that was paid. */
  voided?: { reason: string; by: string };
  /** Dishes taken off: sent ones were written off after the kitchen had them. */
  cancelled?: { dish: Dish; sent: boolean; reason: string; by: string; approvedBy?: string; ownTicket?: boolean }[];
  refund?: { amountMinor: number; method: string; reason: string; by: string };
  rating?: number;
  delivery?: { method: DeliveryFeeMethod; distanceM: number | null; ruleFeeMinor: number | null; feeMinor: number; discountMinor?: number; change?: Omit<DeliveryFeeChange, 'at'> };
}

const CASH = 'pm-cash';
const UPI = 'pm-upi';
const CARD = 'pm-card';

/**
 * Six earlier business days of Saffron Table: dine-in lunches and dinners,
 * parcels, home deliveries (typed at the counter and from the restaurant's
 * own app), a Swiggy order, a discount, a voided bill, a complimentary bill,
 * cancelled dishes and a whole cancelled ticket, a refund and guest ratings,
 * so the reports have a week to show.
 */
const HISTORY: HistoryOrder[] = [
  // Six days ago
  { day: 6, at: [12, 40], type: 'dine_in', table: 't-hall-3', guests: 2, by: 'u-waiter', dishes: [['it-paneer-tikka', 1], ['it-butter-naan', 2], ['it-lassi', 2, 'va-lassi-regular']], pay: [CASH], rating: 5 },
  { day: 6, at: [13, 15], type: 'takeaway', by: 'u-cashier', customer: { name: 'Nikhil Rao', phone: '98451 67890' }, dishes: [['it-chicken-biryani', 2, 'va-cb-full'], ['it-samosa', 2]], pay: [UPI] },
  { day: 6, at: [20, 5], type: 'dine_in', table: 't-garden-1', guests: 4, by: 'u-waiter', dishes: [['it-butter-chicken', 2, 'va-bc-full'], ['it-garlic-naan', 4], ['it-jeera-rice', 1], ['it-gulab-jamun', 2]], pay: [CARD], rating: 4 },
  { day: 6, at: [21, 30], type: 'delivery', by: 'u-cashier', customer: { name: 'Lakshmi Nair', phone: '98862 11223', address: '8th Main, 3rd Block, Koramangala' }, dishes: [['it-masala-dosa', 2], ['it-filter-coffee', 2]], pay: [CASH], delivery: { method: 'counter', distanceM: null, ruleFeeMinor: null, feeMinor: 3000 } },
  // Five days ago
  { day: 5, at: [12, 20], type: 'dine_in', table: 't-hall-1', guests: 3, by: 'u-waiter', dishes: [['it-idli', 2], ['it-medu-vada', 2], ['it-filter-coffee', 3]], pay: [CASH] },
  { day: 5, at: [13, 50], type: 'dine_in', table: 't-family-1', guests: 6, by: 'u-manager', cashier: 'u-manager', dishes: [['it-tandoori-chicken', 1, 'va-tc-full'], ['it-mutton-rogan', 2], ['it-butter-naan', 6], ['it-kulfi', 3]], pay: [CARD], refund: { amountMinor: 42000, method: CARD, reason: 'Mutton was cold', by: 'u-manager' }, rating: 2 },
  { day: 5, at: [19, 45], type: 'delivery', source: 'express', by: 'u-cashier', customer: { name: 'Rohit Menon', phone: '99001 22334', address: 'HSR Layout, Sector 2' }, dishes: [['it-veg-biryani', 2], ['it-gulab-jamun', 2]], pay: [UPI], delivery: { method: 'slabs', distanceM: 3400, ruleFeeMinor: 4000, feeMinor: 4000 } },
  { day: 5, at: [20, 40], type: 'dine_in', table: 't-hall-4', guests: 2, by: 'u-waiter', dishes: [['it-chicken-65', 1], ['it-egg-biryani', 2], ['it-lime-soda', 2]], pay: [UPI], cancelled: [{ dish: ['it-masala-chai', 2], sent: false, reason: 'Ordered by mistake', by: 'u-waiter' }] },
  // Four days ago
  { day: 4, at: [12, 5], type: 'dine_in', table: 't-garden-4', guests: 2, by: 'u-waiter', dishes: [['it-masala-dosa', 2], ['it-masala-chai', 2]], pay: [CASH], rating: 5 },
  { day: 4, at: [13, 30], type: 'delivery', by: 'u-cashier', platform: { id: 'dp-swiggy', orderNo: '4519022' }, source: 'swiggy', dishes: [['it-chicken-biryani', 1, 'va-cb-full'], ['it-chicken-65', 1]], pay: ['platform-dp-swiggy'] },
  { day: 4, at: [20, 15], type: 'dine_in', table: 't-hall-6', guests: 4, by: 'u-waiter', dishes: [['it-paneer-butter', 1], ['it-dal-makhani', 1], ['it-butter-naan', 5], ['it-veg-biryani', 1]], pay: [CASH, UPI], cancelled: [{ dish: ['it-paneer-tikka', 1], sent: true, reason: 'Customer changed mind', by: 'u-waiter', approvedBy: 'u-manager' }] },
  { day: 4, at: [21, 10], type: 'dine_in', table: 't-hall-8', guests: 2, by: 'u-waiter', dishes: [['it-chicken-tikka', 1, 'va-tikka-full'], ['it-garlic-naan', 2]], pay: [CARD], cancelled: [{ dish: ['it-fish-fry', 1, undefined], sent: true, reason: 'Catch of the day ran out', by: 'u-waiter', approvedBy: 'u-manager', ownTicket: true }, { dish: ['it-lime-soda', 2], sent: true, reason: 'Catch of the day ran out', by: 'u-waiter', approvedBy: 'u-manager', ownTicket: true }] },
  // Three days ago
  { day: 3, at: [12, 45], type: 'dine_in', table: 't-hall-2', guests: 5, by: 'u-cashier', priceTypeId: 'pt-corporate', dishes: [['it-paneer-tikka', 2], ['it-paneer-butter', 2], ['it-butter-naan', 6], ['it-chicken-65', 1]], pay: [CARD], rating: 4 },
  { day: 3, at: [14, 0], type: 'dine_in', table: 't-family-2', guests: 2, by: 'u-owner', cashier: 'u-owner', dishes: [['it-masala-dosa', 2], ['it-rasmalai', 2], ['it-filter-coffee', 2]], pay: [CASH], discount: { discount: { kind: 'percent', bp: 10000 }, reason: 'Complimentary: the owner’s guests' } },
  { day: 3, at: [19, 30], type: 'takeaway', by: 'u-cashier', customer: { name: 'Meera Pillai', phone: '97400 33221' }, dishes: [['it-butter-chicken', 1, 'va-bc-half'], ['it-tandoori-roti', 4]], pay: [UPI] },
  { day: 3, at: [21, 45], type: 'delivery', source: 'express', by: 'u-cashier', customer: { name: 'Arvind Rao', phone: '98801 77665', address: 'Indiranagar 100 Feet Road' }, dishes: [['it-chicken-biryani', 2, 'va-cb-full'], ['it-lassi', 2, 'va-lassi-large']], pay: [CARD], delivery: { method: 'per_km', distanceM: 7800, ruleFeeMinor: 7800, feeMinor: 6000, discountMinor: 1000, change: { fromMinor: 7800, toMinor: 6000, byId: 'u-cashier', approvedById: 'u-manager', via: 'order', reason: 'Regular customer' } } },
  // Two days ago
  { day: 2, at: [12, 30], type: 'dine_in', table: 't-hall-5', guests: 3, by: 'u-waiter', dishes: [['it-chicken-tikka', 1, 'va-tikka-half'], ['it-butter-naan', 3], ['it-dal-makhani', 1]], pay: [CASH], voided: { reason: 'Billed to the wrong table', by: 'u-manager' } },
  { day: 2, at: [13, 40], type: 'dine_in', table: 't-garden-2', guests: 2, by: 'u-waiter', dishes: [['it-veg-biryani', 1], ['it-lime-soda', 2]], pay: [UPI], discount: { discount: { kind: 'percent', bp: 1000 }, reason: 'Regular customer' }, rating: 5 },
  { day: 2, at: [20, 25], type: 'delivery', source: 'express', by: 'u-cashier', customer: { name: 'Divya Shetty', phone: '90080 55443', address: 'Koramangala 1st Block' }, dishes: [['it-paneer-butter', 1], ['it-garlic-naan', 3]], pay: [UPI], delivery: { method: 'zones', distanceM: 950, ruleFeeMinor: 2000, feeMinor: 2000 } },
  { day: 2, at: [0, 40], type: 'takeaway', by: 'u-cashier', customer: { name: 'Late-night guest', phone: '99860 10101' }, dishes: [['it-egg-curry', 1], ['it-tandoori-roti', 3]], pay: [CASH] },
  // Yesterday
  { day: 1, at: [12, 10], type: 'dine_in', table: 't-hall-1', guests: 2, by: 'u-waiter', dishes: [['it-masala-dosa', 1], ['it-idli', 1], ['it-filter-coffee', 2]], pay: [CASH], rating: 3 },
  { day: 1, at: [13, 20], type: 'dine_in', table: 't-garden-5', guests: 4, by: 'u-waiter', dishes: [['it-butter-chicken', 1, 'va-bc-full'], ['it-paneer-butter', 1], ['it-butter-naan', 4], ['it-jeera-rice', 1]], pay: [CARD], discount: { discount: { kind: 'amount', minor: 10000 }, reason: '=FLAT100 voucher' } },
  { day: 1, at: [19, 50], type: 'delivery', by: 'u-cashier', customer: { name: 'Kiran Bhat', phone: '98441 22110', address: 'BTM Layout 2nd Stage' }, dishes: [['it-veg-biryani', 1], ['it-samosa', 1]], pay: [CASH], delivery: { method: 'counter', distanceM: null, ruleFeeMinor: null, feeMinor: 5000, change: { fromMinor: 0, toMinor: 5000, byId: 'u-cashier', approvedById: null, via: 'switch', reason: 'Switched from takeaway' } } },
  { day: 1, at: [20, 30], type: 'delivery', source: 'express', by: 'u-cashier', customer: { name: 'Farah Khan', phone: '99450 66778', address: 'Ejipura Main Road' }, dishes: [['it-mutton-rogan', 1], ['it-butter-naan', 2]], pay: [UPI], delivery: { method: 'slabs', distanceM: 2340, ruleFeeMinor: 3000, feeMinor: 3000 } },
  { day: 1, at: [21, 15], type: 'dine_in', table: 't-hall-10', guests: 6, by: 'u-manager', cashier: 'u-manager', dishes: [['it-tandoori-chicken', 1, 'va-tc-full'], ['it-chicken-biryani', 3, 'va-cb-full'], ['it-gulab-jamun', 6]], pay: [CARD], rating: 5 },
];

/** A served line of a history order. */
function historyLine(r: Restaurant, order: OrderRecord, [itemId, quantity, variantId]: Dish, at: number): LineRecord {
  const item = r.menu.items.find((i) => i.id === itemId);
  if (!item) throw new Error(`seed: no menu item ${itemId}`);
  const variant = variantId ? (item.variants.find((v) => v.id === variantId) ?? null) : (item.variants.find((v) => v.isActive !== false) ?? null);
  const price = itemPrice(item, variant, order.priceChannel, order.priceTypeId, false);
  return {
    id: r.nextId('hline'),
    groupId: null,
    menuItemId: item.id,
    variantId: variant?.id ?? null,
    itemName: item.name,
    variantName: variant?.name ?? null,
    modifiers: [],
    notes: '',
    quantity,
    unitPriceMinor: price ?? 45000,
    modifiersPriceMinor: 0,
    status: 'served',
    held: false,
    priceByHand: price === null,
    foodType: item.foodType as LineRecord['foodType'],
    cancelReason: '',
    kitchenSectionId: item.kitchenSectionId,
    categoryId: item.categoryId,
    statusAt: at,
  };
}

function historyTicket(r: Restaurant, order: OrderRecord, date: string, byId: string, lines: LineRecord[], at: number): void {
  order.batches += 1;
  const ticket: TicketRecord = {
    id: r.nextId('hkot'),
    // Ticket numbers start again every day.
    ticketNumber: r.next(`hkot-${date}`),
    orderId: order.id,
    batchNo: order.batches,
    isRelease: false,
    createdAt: at,
    createdById: byId,
    lineIds: lines.map((l) => l.id),
    heldLineIds: [],
    cancelledLineIds: [],
  };
  r.tickets.push(ticket);
}

function historyBill(r: Restaurant, order: OrderRecord, byId: string, at: number, discount: HistoryOrder['discount']): BillRecord {
  const bill: BillRecord = {
    id: r.nextId('hbill'),
    orderId: order.id,
    invoiceNumber: invoiceNumber(r, at),
    billNo: r.next(`bill-no-${dayOf(r.clock.iso(at))}`),
    status: 'unpaid',
    createdAt: at,
    createdById: byId,
    lines: billedLines(r, order),
    discount: discount?.discount ?? null,
    discountReason: discount?.reason ?? null,
    voucherCode: null,
    serviceCharge: false,
    totals: { subtotalMinor: 0, discountMinor: 0, serviceChargeMinor: 0, taxLines: [], taxMinor: 0, roundOffMinor: 0, totalMinor: 0 },
    paidMinor: 0,
    refundedMinor: 0,
    payments: [],
    reprintCount: 0,
    voidReason: null,
    cancelledAt: null,
    mergedInto: null,
  };
  recompute(r, bill);
  r.bills.set(bill.id, bill);
  order.billId = bill.id;
  return bill;
}

function payment(r: Restaurant, kind: PaymentRecord['kind'], methodId: string, amountMinor: number, at: number, byId: string, reason: string | null = null): PaymentRecord {
  const method = r.billing.paymentMethods.find((m) => m.id === methodId);
  const platform = r.platforms.find((p) => `platform-${p.id}` === methodId);
  return { id: r.nextId('hpay'), kind, methodId, methodName: method?.name ?? platform?.name ?? methodId, amountMinor, tenderedMinor: null, reference: null, at, byId, reason, shiftId: null };
}

/**
 * Runs before today's orders: the earlier days take the year's first invoice
 * numbers, and their own ids, order numbers (below #1001) and ticket numbers
 * leave today's as they are.
 */
export function seedSalesHistory(r: Restaurant): void {
  const today = businessDate(r.clock.now());
  const orders = HISTORY.map((given) => ({ given, date: addDays(today, -given.day), at: 0 }));
  for (const o of orders) o.at = momentOn(o.date, o.given.at[0], o.given.at[1]);
  orders.sort((a, b) => a.at - b.at);
  orders.forEach(({ given, date, at }, index) => {
    const source = given.source ?? 'direct';
    const platform = given.platform ? r.platforms.find((p) => p.id === given.platform!.id) : undefined;
    const cashier = given.cashier ?? 'u-cashier';
    const order: OrderRecord = {
      id: r.nextId('hord'),
      version: 1,
      orderNumber: 1001 - orders.length + index,
      orderType: given.type,
      status: 'completed',
      source,
      platformId: platform?.id ?? null,
      platformName: platform?.name ?? null,
      platformOrderNo: given.platform?.orderNo ?? null,
      tableId: given.table ?? null,
      mergeLabel: null,
      guests: given.guests ?? (given.type === 'dine_in' ? 2 : null),
      customerId: null,
      customerName: given.customer?.name ?? null,
      customerPhone: given.customer?.phone ?? null,
      deliveryAddress: given.customer?.address ?? null,
      notes: null,
      priceTypeId: given.priceTypeId ?? null,
      priceChannel: null,
      createdAt: at,
      createdById: given.by,
      closedAt: at + 75 * 60_000,
      lines: [],
      billId: null,
      billRequest: null,
      holdToTell: false,
      changes: [],
      batches: 0,
      deliveryPersonId: null,
      deliveryPersonName: null,
      deliveryStatus: given.type === 'delivery' ? 'delivered' : null,
      deliveredAt: given.type === 'delivery' ? at + 50 * 60_000 : null,
      deliveryPayment: null,
      customerCredit: false,
    };
    order.priceChannel = channelFor(r, order.orderType, order.tableId, source);
    r.orders.set(order.id, order);

    order.lines = given.dishes.map((dish) => historyLine(r, order, dish, at + 40 * 60_000));
    const cancelled = (given.cancelled ?? []).map((c) => {
      const line = historyLine(r, order, c.dish, at + 20 * 60_000);
      Object.assign(line, { status: 'cancelled', cancelReason: c.reason, cancelledById: c.by, cancelApprovedById: c.approvedBy ?? null });
      return { line, c };
    });
    order.lines.push(...cancelled.map((x) => x.line));
    const sentWithMain = cancelled.filter((x) => x.c.sent && !x.c.ownTicket).map((x) => x.line);
    historyTicket(r, order, date, given.by, [...order.lines.filter((l) => l.status === 'served'), ...sentWithMain], at + 60_000);
    // A second round that the kitchen never made: every dish on it was taken off.
    const ownTicket = cancelled.filter((x) => x.c.ownTicket).map((x) => x.line);
    if (ownTicket.length > 0) historyTicket(r, order, date, given.by, ownTicket, at + 10 * 60_000);

    const billAt = at + 60 * 60_000;
    if (given.voided) {
      const first = historyBill(r, order, cashier, billAt - 10 * 60_000, undefined);
      first.status = 'void';
      first.voidReason = given.voided.reason;
      first.voidedById = given.voided.by;
      first.voidedAt = billAt - 5 * 60_000;
    }
    const bill = historyBill(r, order, cashier, billAt, given.discount);
    let left = bill.totals.totalMinor;
    given.pay.forEach((method, i) => {
      const amount = i === given.pay.length - 1 ? left : Math.round(left / 2 / 100) * 100;
      left -= amount;
      if (amount > 0) bill.payments.push(payment(r, 'payment', method, amount, billAt + 60_000, cashier));
    });
    bill.paidMinor = bill.totals.totalMinor;
    bill.status = 'paid';
    if (given.refund) {
      bill.payments.push(payment(r, 'refund', given.refund.method, given.refund.amountMinor, billAt + 30 * 60_000, given.refund.by, given.refund.reason));
      bill.refundedMinor = given.refund.amountMinor;
      bill.status = bill.refundedMinor >= bill.paidMinor ? 'refunded' : 'partially_refunded';
    }
    if (given.rating !== undefined) {
      r.feedback.push({ id: r.nextId('hfb'), billId: bill.id, rating: given.rating, comment: '', byId: cashier, at: billAt + 5 * 60_000 });
    }
    if (given.delivery) {
      const d = given.delivery;
      r.deliveryFees.set(order.id, {
        orderId: order.id,
        method: d.method,
        distanceM: d.distanceM,
        ruleFeeMinor: d.ruleFeeMinor,
        feeMinor: d.feeMinor,
        discountMinor: d.discountMinor ?? 0,
        changes: d.change ? [{ ...d.change, at: at + 5 * 60_000 }] : [],
      });
    }
  });
}

/** Today's delivery typed at the counter (ord-12) carries its charge. */
export function seedTodayDeliveryFees(r: Restaurant): void {
  for (const order of r.orders.values()) {
    if (order.orderType !== 'delivery' || order.source !== 'direct' || order.status === 'cancelled' || r.deliveryFees.has(order.id)) continue;
    r.deliveryFees.set(order.id, { orderId: order.id, method: 'counter', distanceM: null, ruleFeeMinor: null, feeMinor: 3000, discountMinor: 0, changes: [] });
  }
}
