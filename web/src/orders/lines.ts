import type { LineRequest, Order, OrderLine } from '../api/contract/orders';
import { inputsKey } from '../api/requestId';

/** Where one line stands in the kitchen; "waiting" and "on_hold" split the new lines. */
export type LineState = 'waiting' | 'on_hold' | 'sent' | 'preparing' | 'ready' | 'served' | 'cancelled';

export const LINE_STATE_LABELS: Record<LineState, string> = {
  waiting: 'Not sent',
  on_hold: 'On hold',
  sent: 'Sent',
  preparing: 'Preparing',
  ready: 'Ready',
  served: 'Served',
  cancelled: 'Cancelled',
};

export const isHeld = (line: OrderLine) => line.status === 'new' && line.held === true;
export const isWaiting = (line: OrderLine) => line.status === 'new' && line.held !== true;

export function lineState(line: OrderLine): LineState {
  if (line.status === 'new') return line.held ? 'on_hold' : 'waiting';
  return line.status;
}

export const lineLabel = (line: OrderLine) => LINE_STATE_LABELS[lineState(line)] ?? line.status;

export const liveLines = (order: Order | null): OrderLine[] => (order?.items ?? []).filter((l) => l.status !== 'cancelled');
export const cancelledLines = (order: Order | null): OrderLine[] =>
  (order?.items ?? []).filter((l) => l.status === 'cancelled');

export const groupKey = (line: OrderLine) => line.groupId ?? line.id;

/** One row of the panel: the live lines of one group. */
export interface Dish {
  head: OrderLine;
  rest: OrderLine[];
}

export const dishLines = (dish: Dish) => [dish.head, ...dish.rest];

/** Live lines grouped by group id in order of first appearance; the head is the first line not on hold. */
export function groupDishes(lines: OrderLine[]): Dish[] {
  const groups = new Map<string, OrderLine[]>();
  for (const line of lines) {
    const key = groupKey(line);
    const group = groups.get(key);
    if (group) group.push(line);
    else groups.set(key, [line]);
  }
  return [...groups.values()].map((group) => {
    const headIndex = Math.max(0, group.findIndex((l) => !isHeld(l)));
    return { head: group[headIndex], rest: group.filter((_, i) => i !== headIndex) };
  });
}

export const dishQuantity = (dish: Dish) => dishLines(dish).reduce((sum, l) => sum + l.quantity, 0);
export const dishAmount = (dish: Dish) => dishLines(dish).reduce((sum, l) => sum + l.lineTotalMinor, 0);
export const dishCancelAsked = (dish: Dish) => dishLines(dish).reduce((sum, l) => sum + (l.pendingCancel ?? 0), 0);
/** "−" and remove may write directly only while nothing of the dish is sent or held. */
export const dishAllWaiting = (dish: Dish) => dishLines(dish).every(isWaiting);

export function dishName(line: Pick<OrderLine, 'itemName' | 'variantName'>): string {
  return line.variantName ? `${line.itemName} (${line.variantName})` : line.itemName;
}

/** "Sent 2 · On hold 1 · Cancel asked 1". */
export function dishStateText(dish: Dish): string {
  const counts = new Map<string, number>();
  for (const line of dishLines(dish)) {
    const label = lineLabel(line);
    counts.set(label, (counts.get(label) ?? 0) + line.quantity);
  }
  let text = [...counts].map(([label, quantity]) => `${label} ${quantity}`).join(' · ');
  const asked = dishCancelAsked(dish);
  if (asked > 0) text += ` · Cancel asked ${asked}`;
  return text;
}

/** "+" of a dish: one more unit that costs what the head costs. */
export function repeatLine(head: OrderLine): LineRequest {
  const line: LineRequest = {
    menuItemId: head.menuItemId,
    variantId: head.variantId,
    modifierIds: head.modifiers.map((m) => m.id),
    quantity: 1,
    openPriceMinor: head.unitPriceMinor,
  };
  if (head.notes) line.notes = head.notes;
  return line;
}

export const SOURCE_LABELS: Record<string, string> = {
  direct: 'Direct',
  swiggy: 'Swiggy',
  zomato: 'Zomato',
  uber_eats: 'Uber Eats',
  express: 'Express',
};

type TitleFields = Pick<
  Order,
  'orderType' | 'tableName' | 'mergeLabel' | 'customerName' | 'platformName' | 'platformOrderNo' | 'source'
>;

function platformLabel(order: TitleFields): string | null {
  if (order.platformName) return order.platformName;
  if (!order.source || order.source === 'direct') return null;
  return SOURCE_LABELS[order.source] ?? null;
}

/** "Table 4", "Takeaway B2 · Swiggy #881 · Meera". */
export function orderTitle(order: TitleFields): string {
  if (order.orderType === 'dine_in') return `Table ${order.tableName ?? ''}`;
  if (order.mergeLabel) return order.customerName ? `${order.mergeLabel} · ${order.customerName}` : order.mergeLabel;
  let title = order.orderType === 'takeaway' ? 'Takeaway' : 'Delivery';
  if (order.tableName) title += ` ${order.tableName}`;
  const platform = platformLabel(order);
  if (platform) {
    title += ` · ${platform}`;
    if (order.platformOrderNo) title += ` #${order.platformOrderNo}`;
  }
  if (order.customerName) title += ` · ${order.customerName}`;
  return title;
}

const VIEW_TITLES: Record<string, string> = { dine_in: 'Order / KOT', takeaway: 'PickUp', delivery: 'Delivery' };

/** The strong text of the panel's header. */
export function panelTitle(order: Order | null, tableName: string | null, typeInView: string): string {
  if (order) return orderTitle(order).split(' · ')[0];
  if (tableName !== null) return `Table ${tableName}`;
  return VIEW_TITLES[typeInView] ?? VIEW_TITLES.dine_in;
}

/** What the order allows, derived on every render. */
export interface OrderFlags {
  closed: boolean;
  billed: boolean;
  locked: boolean;
  canStage: boolean;
  hasSendable: boolean;
  canSend: boolean;
  waitingForKitchen: boolean;
  billable: boolean;
  platform: string | null;
  allServed: boolean;
}

export function orderFlags(order: Order | null, can: (permission: string) => boolean): OrderFlags {
  const live = liveLines(order);
  const closed = order !== null && order.status !== 'open';
  const billed = order !== null && order.bill != null;
  const locked = closed || billed;
  const hasSendable = live.some(isWaiting);
  return {
    closed,
    billed,
    locked,
    canStage: !locked && (can('orders.create') || can('orders.modify')),
    hasSendable,
    canSend: hasSendable || (order !== null && order.holdToTell === true && !locked),
    waitingForKitchen: (order?.changeRequests?.length ?? 0) > 0,
    billable: live.some((l) => !isHeld(l)),
    platform: order?.platformId ? order.platformName || 'the platform' : null,
    allServed: live.length > 0 && live.every((l) => l.status === 'served'),
  };
}

/**
 * The inputs a line's send request id belongs to: the order, the line, how
 * many units and the order's version. A send that took moves the line out of
 * the waiting ones, so a press after it is a send of what is waiting now.
 */
export const sendRequestKey = (order: Pick<Order, 'id' | 'version'>, lineId: string, quantity: number | undefined) =>
  inputsKey(order.id, lineId, quantity ?? 'all', order.version);
