import type { Order, OrderLine } from '../api/contract/orders';
import type { Table } from '../api/contract/tables';

/** The service state a card shows by its colour; "closed" serves the online and QR lists only. */
export type CardState = 'free' | 'busy' | 'pending' | 'ready' | 'requested' | 'billed' | 'reserved' | 'closed';

export const STATE_LABELS: Record<CardState, string> = {
  free: 'Available',
  busy: 'Occupied',
  pending: 'Items not sent',
  ready: 'Food ready',
  requested: 'Bill requested',
  billed: 'Payment pending',
  reserved: 'Reserved',
  closed: 'Closed',
};

/** The states a table filter offers, in order. */
export const FILTER_STATES: readonly CardState[] = ['free', 'busy', 'pending', 'ready', 'requested', 'billed', 'reserved'];

interface ServiceFacts {
  serviceStatus: string;
  hasUnsentItems: boolean;
}

/** The bill request wins over a bill, a bill over unsent items, unsent items over ready food. */
function runningState(facts: ServiceFacts, billed: boolean): CardState {
  if (facts.serviceStatus === 'bill_requested') return 'requested';
  if (billed) return 'billed';
  if (facts.hasUnsentItems) return 'pending';
  if (facts.serviceStatus === 'food_ready') return 'ready';
  return 'busy';
}

export function tableState(table: Pick<Table, 'openOrder' | 'reservation'>): CardState {
  const open = table.openOrder;
  if (open) return runningState(open, Boolean(open.billStatus));
  return table.reservation ? 'reserved' : 'free';
}

export function orderState(order: Pick<Order, 'serviceStatus' | 'hasUnsentItems' | 'bill'>): CardState {
  return runningState(order, Boolean(order.bill));
}

/**
 * A card's name split before a closing order number ("Delivery #1189"): the
 * number is what tells such cards apart, so only the words before it may be cut.
 */
export function nameParts(name: string): { words: string; number: string | null } {
  const match = /^(.*\S)\s+(#\d+)$/.exec(name);
  return match ? { words: match[1], number: match[2] } : { words: name, number: null };
}

/** One piece of a card's second line; `whole` pieces (an order number, a clock time) are never cut. */
export interface MetaPiece {
  text: string;
  whole: boolean;
}

const WHOLE_PART = /^(#\d+|\d{1,2}:\d{2}\s?[ap]\.?m\.?)$/iu;

/**
 * A card's text after the amount, split at its " · " marks: the order number
 * and clock times stay whole, and the names and words between them (joined
 * again where they meet) are what gives way. The last part (the age, the
 * guests) comes apart as `end`: it may move to a line of its own.
 */
export function metaPieces(text: string): { pieces: MetaPiece[]; end: string | null } {
  const parts = text.split(' · ');
  const end = parts.length > 1 ? parts.pop()! : null;
  const pieces: MetaPiece[] = [];
  parts.forEach((part, i) => {
    const mark = i > 0 ? ' · ' : '';
    const whole = WHOLE_PART.test(part);
    const last = pieces.at(-1);
    if (!whole && last && !last.whole) last.text += mark + part;
    else pieces.push({ text: mark + part, whole });
  });
  return { pieces, end };
}

/** The kitchen's steps, 1 to 4. */
export const STEP_LABELS = ['Sent to kitchen', 'Preparing', 'Food ready', 'Served'] as const;
const STEP_STATUSES = ['sent', 'preparing', 'ready', 'served'];

/** How far the kitchen has got: the least advanced item it has seen decides; 0 when it has seen none. */
export function kitchenStep(items: readonly Pick<OrderLine, 'status'>[]): number {
  let lowest = Infinity;
  for (const item of items) {
    if (item.status === 'cancelled' || item.status === 'new') continue;
    const at = STEP_STATUSES.indexOf(item.status);
    if (at >= 0) lowest = Math.min(lowest, at);
  }
  return lowest === Infinity ? 0 : lowest + 1;
}

/** The pill's text: a label given wins; a busy card in the kitchen names its step. */
export function pillText(state: CardState, step: number | undefined, label?: string): string {
  if (label) return label;
  if (state === 'busy' && step !== undefined && step >= 1) return STEP_LABELS[step - 1];
  return STATE_LABELS[state];
}

export function stepsAriaLabel(step: number): string {
  return step === 0 ? 'Kitchen: nothing sent yet' : `Kitchen: ${STEP_LABELS[step - 1]} (step ${step} of 4)`;
}

export function stepsTitle(step: number): string {
  return step === 0 ? 'Nothing is in the kitchen yet' : `Kitchen: ${STEP_LABELS.slice(0, step).join(' → ')}`;
}
