import type { Order } from '../api/contract/orders';
import type { Table } from '../api/contract/tables';
import { formatMoney } from '../ui/money';
import { kitchenStep, orderState, tableState, type CardState } from './cardState';
import { bookingTime, elapsedLabel } from './times';

/** What one card shows, worked out from the records; the components only draw it. */
export interface CardFacts {
  name: string;
  state: CardState;
  amount?: string;
  meta?: string;
  step?: number;
  count?: number;
}

/** Who an order is for: the platform, an app order's number, the customer, else "Walk-in". */
export function orderWho(order: Pick<Order, 'platformName' | 'notes' | 'customerName'>): string {
  if (order.platformName) return order.platformName;
  const app = /^App #(\d+)/u.exec(order.notes ?? '');
  if (app) return order.customerName ? `App #${app[1]} · ${order.customerName}` : `App #${app[1]}`;
  return order.customerName || 'Walk-in';
}

const orderAmount = (order: Pick<Order, 'bill' | 'subtotalMinor'>) => formatMoney(order.bill ? order.bill.totalMinor : order.subtotalMinor);
const openAmount = (open: NonNullable<Table['openOrder']>) => formatMoney(open.billTotalMinor ?? open.subtotalMinor);
const findOrder = (orders: readonly Order[], id: string) => orders.find((o) => o.id === id);

/** The dine-in table card. */
export function tableFacts(table: Table, orders: readonly Order[], now: Date): CardFacts {
  const open = table.openOrder;
  const facts: CardFacts = { name: table.name, state: tableState(table) };
  if (open) {
    facts.amount = openAmount(open);
    facts.meta = `#${open.orderNumber} · ${elapsedLabel(open.createdAt, now)}`;
    facts.count = open.itemCount;
    const full = findOrder(orders, open.id);
    if (full) facts.step = kitchenStep(full.items);
  } else if (table.reservation) {
    const r = table.reservation;
    facts.meta = `${bookingTime(r.reservedFor)} · ${r.customerName} · ${r.guests} guests`;
  } else {
    facts.meta = `${table.seats} seats`;
  }
  return facts;
}

/** A takeaway or delivery order of its own (no box). */
export function orderTileFacts(order: Order, now: Date): CardFacts {
  return {
    name: `${order.orderType === 'takeaway' ? 'Takeaway' : 'Delivery'} #${order.orderNumber}`,
    state: orderState(order),
    step: kitchenStep(order.items),
    amount: orderAmount(order),
    meta: `${orderWho(order)} · ${elapsedLabel(order.createdAt, now)}`,
    count: order.itemCount,
  };
}

/** A takeaway or delivery box: its order's state when the order is in the list, else the box's own. */
export function boxFacts(box: Table, orders: readonly Order[], now: Date): CardFacts {
  const open = box.openOrder;
  const order = open ? findOrder(orders, open.id) : undefined;
  if (order) {
    return {
      name: box.name,
      state: orderState(order),
      step: kitchenStep(order.items),
      amount: orderAmount(order),
      meta: `#${order.orderNumber} · ${orderWho(order)} · ${elapsedLabel(order.createdAt, now)}`,
      count: order.itemCount,
    };
  }
  return {
    name: box.name,
    state: tableState(box),
    amount: open ? openAmount(open) : undefined,
    meta: open ? `#${open.orderNumber} · ${elapsedLabel(open.createdAt, now)}` : 'Free',
    count: open?.itemCount,
  };
}
