import type {
  FoodType,
  LineStatus,
  Order,
  OrderLine,
  OrderSource,
  OrderStatus,
  OrderType,
  PriceChannel,
} from '../../../../web/src/api/contract/index.ts';
import { fail, notFound } from '../errors.ts';
import type { Restaurant } from './restaurant.ts';

export interface LineRecord {
  id: string;
  groupId: string | null;
  menuItemId: string;
  variantId: string | null;
  itemName: string;
  variantName: string | null;
  modifiers: { id: string; name: string; priceMinor: number }[];
  notes: string;
  quantity: number;
  unitPriceMinor: number;
  modifiersPriceMinor: number;
  status: LineStatus;
  held: boolean;
  priceByHand: boolean;
  foodType: FoodType;
  cancelReason: string;
  kitchenSectionId: string | null;
  categoryId: string | null;
  /** When the line last changed state (the kitchen's recall window). */
  statusAt: number;
  /** Who took a cancelled line off, and the manager who approved it (reports). */
  cancelledById?: string | null;
  cancelApprovedById?: string | null;
}

export interface ChangeRecord {
  id: string;
  lineId: string;
  quantity: number;
  status: 'pending' | 'accepted' | 'rejected' | 'withdrawn';
  reason: string;
  requestedById: string;
  requestedAt: number;
  decidedAt: number | null;
  note: string;
}

export interface OrderRecord {
  id: string;
  version: number;
  orderNumber: number;
  orderType: OrderType;
  status: OrderStatus;
  source: OrderSource;
  platformId: string | null;
  platformName: string | null;
  platformOrderNo: string | null;
  tableId: string | null;
  mergeLabel: string | null;
  guests: number | null;
  customerId: string | null;
  customerName: string | null;
  customerPhone: string | null;
  deliveryAddress: string | null;
  notes: string | null;
  priceTypeId: string | null;
  priceChannel: PriceChannel | null;
  createdAt: number;
  createdById: string;
  closedAt: number | null;
  lines: LineRecord[];
  billId: string | null;
  billRequest: { id: string; status: string; acceptedByName: string | null } | null;
  holdToTell: boolean;
  changes: ChangeRecord[];
  /** Kitchen dispatches so far (the batch number of the next ticket is this + 1). */
  batches: number;
  deliveryPersonId: string | null;
  deliveryPersonName: string | null;
  deliveryStatus: string | null;
  deliveredAt: number | null;
  deliveryPayment: string | null;
  customerCredit: boolean;
}

export interface MergeGroupRecord {
  id: string;
  orderIds: string[];
  /** The one bill of the group, once made. */
  billId: string | null;
}

export interface BillRequestRecord {
  id: string;
  orderId: string;
  status: 'pending' | 'accepted' | 'rejected' | 'cancelled' | 'done';
  requestedById: string;
  requestedAt: number;
  acceptedByName: string | null;
  reason: string;
}

export const lineTotal = (l: Pick<LineRecord, 'quantity' | 'unitPriceMinor' | 'modifiersPriceMinor'>) => l.quantity * (l.unitPriceMinor + l.modifiersPriceMinor);
export const isLive = (l: LineRecord) => l.status !== 'cancelled';
export const isWaiting = (l: LineRecord) => l.status === 'new' && !l.held;
export const isHeld = (l: LineRecord) => l.status === 'new' && l.held;

export function findOrder(r: Restaurant, id: string): OrderRecord {
  return r.orders.get(id) ?? notFound('This order does not exist.');
}

export function findLine(order: OrderRecord, lineId: string): LineRecord {
  return order.lines.find((l) => l.id === lineId) ?? notFound('This item is not on the order.');
}

/** Writes that change what is on the order need it open and not billed. */
export function assertEditable(r: Restaurant, order: OrderRecord): void {
  if (order.status !== 'open') fail(409, 'ORDER_CLOSED', `This order is ${order.status}.`);
  if (order.billId && r.bills.get(order.billId)?.status !== 'void') {
    fail(409, 'ORDER_BILLED', 'This order has a bill. Take the bill back (Add items) to change it.');
  }
}

export function channelFor(r: Restaurant, orderType: OrderType, tableId: string | null, source: OrderSource): PriceChannel | null {
  if (source !== 'direct') return source as PriceChannel;
  if (orderType === 'takeaway') return 'takeaway';
  if (orderType === 'delivery') return 'home_delivery';
  const table = tableId ? r.tables.find((t) => t.id === tableId) : undefined;
  const floor = table ? r.floors.find((f) => f.id === table.floorId) : undefined;
  return floor && floor.isAc === false ? 'non_ac' : null;
}

export function newOrder(r: Restaurant, fields: Partial<OrderRecord> & Pick<OrderRecord, 'orderType' | 'createdById'>): OrderRecord {
  const order: OrderRecord = {
    id: r.nextId('ord'),
    version: 1,
    orderNumber: r.next('order-number', 1001),
    status: 'open',
    source: 'direct',
    platformId: null,
    platformName: null,
    platformOrderNo: null,
    tableId: null,
    mergeLabel: null,
    guests: null,
    customerId: null,
    customerName: null,
    customerPhone: null,
    deliveryAddress: null,
    notes: null,
    priceTypeId: null,
    priceChannel: null,
    createdAt: r.clock.now(),
    closedAt: null,
    lines: [],
    billId: null,
    billRequest: null,
    holdToTell: false,
    changes: [],
    batches: 0,
    deliveryPersonId: null,
    deliveryPersonName: null,
    deliveryStatus: null,
    deliveredAt: null,
    deliveryPayment: null,
    customerCredit: false,
    ...fields,
  };
  order.priceChannel = fields.priceChannel ?? channelFor(r, order.orderType, order.tableId, order.source);
  r.orders.set(order.id, order);
  return order;
}

const modifierKey = (line: LineRecord) => line.modifiers.map((m) => m.id).sort().join(',');

/** Two lines of one dish: the same item, size, add-ons, note and rate. */
const sameDish = (a: LineRecord, b: LineRecord) =>
  a.menuItemId === b.menuItemId &&
  a.variantId === b.variantId &&
  a.notes === b.notes &&
  a.unitPriceMinor === b.unitPriceMinor &&
  a.priceByHand === b.priceByHand &&
  modifierKey(a) === modifierKey(b);

/**
 * Adds a line to the order as a unit of the dish it already has: a line of
 * that dish still waiting for the kitchen takes the units, any other joins
 * the dish's group as a part in its own state; a new dish is a line of its own.
 */
export function addToDish(order: OrderRecord, line: LineRecord): void {
  const dish = order.lines.filter((l) => isLive(l) && sameDish(l, line));
  const waiting = dish.find((l) => l.status === 'new' && !l.held);
  if (waiting) {
    waiting.quantity += line.quantity;
    return;
  }
  if (dish.length > 0) {
    dish[0].groupId ??= dish[0].id;
    line.groupId = dish[0].groupId;
  }
  order.lines.push(line);
}

/**
 * Splits `quantity` units off a line into a new line of the same dish (same
 * group), so that the parts can sit in different states. Answers the line
 * that holds exactly `quantity` units.
 */
export function splitLine(r: Restaurant, order: OrderRecord, line: LineRecord, quantity: number | undefined): LineRecord {
  if (quantity === undefined || quantity >= line.quantity) return line;
  line.groupId ??= line.id;
  const part: LineRecord = { ...line, id: r.nextId('line'), quantity, modifiers: [...line.modifiers] };
  line.quantity -= quantity;
  order.lines.splice(order.lines.indexOf(line) + 1, 0, part);
  return part;
}

export function serviceStatus(order: OrderRecord): string {
  if (order.billRequest && ['pending', 'accepted'].includes(order.billRequest.status)) return 'bill_requested';
  const started = order.lines.filter((l) => isLive(l) && l.status !== 'new');
  if (started.length > 0 && started.every((l) => l.status === 'ready' || l.status === 'served') && started.some((l) => l.status === 'ready')) return 'food_ready';
  return order.status === 'open' ? 'dining' : order.status;
}

export function orderView(r: Restaurant, order: OrderRecord): Order {
  const live = order.lines.filter(isLive);
  const bill = order.billId ? r.bills.get(order.billId) : undefined;
  const table = order.tableId ? r.tables.find((t) => t.id === order.tableId) : undefined;
  const items: OrderLine[] = order.lines.map((l) => ({
    id: l.id,
    groupId: l.groupId,
    menuItemId: l.menuItemId,
    variantId: l.variantId,
    itemName: l.itemName,
    variantName: l.variantName,
    modifiers: l.modifiers.map((m) => ({ ...m })),
    notes: l.notes,
    quantity: l.quantity,
    unitPriceMinor: l.unitPriceMinor,
    modifiersPriceMinor: l.modifiersPriceMinor,
    lineTotalMinor: lineTotal(l),
    status: l.status,
    held: l.held,
    pendingCancel: order.changes.filter((c) => c.lineId === l.id && c.status === 'pending').reduce((a, c) => a + c.quantity, 0),
    priceByHand: l.priceByHand,
    foodType: l.foodType,
    cancelReason: l.cancelReason,
  }));
  return {
    id: order.id,
    version: order.version,
    orderNumber: order.orderNumber,
    orderType: order.orderType,
    status: order.status,
    source: order.source,
    platformId: order.platformId,
    platformName: order.platformName,
    platformOrderNo: order.platformOrderNo,
    tableId: order.tableId,
    tableName: table?.name ?? null,
    mergeLabel: order.mergeLabel,
    guests: order.guests,
    customerId: order.customerId,
    customerName: order.customerName,
    customerPhone: order.customerPhone,
    deliveryAddress: order.deliveryAddress,
    notes: order.notes,
    priceTypeId: order.priceTypeId,
    priceTypeName: r.menu.priceTypes.find((p) => p.id === order.priceTypeId)?.name ?? null,
    priceChannel: order.priceChannel,
    subtotalMinor: live.reduce((a, l) => a + lineTotal(l), 0),
    itemCount: live.reduce((a, l) => a + l.quantity, 0),
    createdAt: r.clock.iso(order.createdAt),
    bill:
      bill && bill.status !== 'void'
        ? { id: bill.id, invoiceNumber: bill.invoiceNumber, totalMinor: bill.totals.totalMinor, paidMinor: bill.paidMinor, status: bill.status }
        : null,
    billRequest: order.billRequest ? { ...order.billRequest } : null,
    items,
    hasHeldItems: live.some(isHeld),
    holdToTell: order.holdToTell,
    changeRequests: order.changes
      .filter((c) => c.status === 'pending')
      .map((c) => ({ id: c.id, itemId: c.lineId, quantity: c.quantity, status: c.status, reason: c.reason })),
    serviceStatus: serviceStatus(order),
    hasUnsentItems: live.some(isWaiting),
    deliveryPersonId: order.deliveryPersonId,
    deliveryPersonName: order.deliveryPersonName,
    deliveryStatus: order.deliveryStatus,
    deliveredAt: order.deliveredAt === null ? null : r.clock.iso(order.deliveredAt),
    deliveryPayment: order.deliveryPayment,
    customerCredit: order.customerCredit,
  };
}
