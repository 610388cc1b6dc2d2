import type { KitchenCancelRequest, KitchenLine, KitchenStatus, KitchenTicket } from '../api/contract';
import { FRESH_MINUTES, WARM_MINUTES } from './steps';

/** Tickets of one display group, shown as one card. */
export interface KitchenCard {
  id: string;
  /** Unique among the cards of one answer (a group value may equal a ticket id). */
  key: string;
  /** The card's tickets as text, to tell an unchanged card after a reload. */
  signature: string;
  tickets: KitchenTicket[];
  head: KitchenTicket;
  lines: KitchenLine[];
  held: KitchenLine[];
  cancelled: KitchenLine[];
  numbers: number[];
  isRelease: boolean;
}

/** Equal lines of a card shown as one entry; `ids` keeps every line it stands for. */
export interface MergedLine extends KitchenLine {
  ids: string[];
}

export type AgeClass = 'fresh' | 'warm' | 'late' | 'done';

function uniqueById(lines: KitchenLine[]): KitchenLine[] {
  const seen = new Set<string>();
  return lines.filter((line) => (seen.has(line.id) ? false : (seen.add(line.id), true)));
}

/**
 * Groups tickets by `displayGroup` in the order each group first appears.
 * A card whose tickets did not change since `previous` is that same object,
 * so a reload redraws only the cards that changed.
 */
export function buildCards(tickets: readonly KitchenTicket[], previous: readonly KitchenCard[] = []): KitchenCard[] {
  const groups = new Map<string, KitchenTicket[]>();
  for (const ticket of tickets) {
    // A ticket without a group stands alone; the prefix keeps its id apart from group values.
    const key = ticket.displayGroup != null ? `g:${ticket.displayGroup}` : `t:${ticket.id}`;
    const group = groups.get(key);
    if (group) group.push(ticket);
    else groups.set(key, [ticket]);
  }
  const before = new Map(previous.map((card) => [card.key, card]));
  return [...groups.entries()].map(([key, group]) => {
    const signature = JSON.stringify(group);
    const old = before.get(key);
    if (old && old.signature === signature) return old;
    const head = group[0];
    return {
      id: head.displayGroup ?? head.id,
      key,
      signature,
      tickets: group,
      head,
      lines: group.flatMap((t) => t.lines),
      held: uniqueById(group.flatMap((t) => t.heldLines ?? [])),
      cancelled: uniqueById(group.flatMap((t) => t.cancelledLines ?? [])),
      numbers: group.map((t) => t.ticketNumber),
      isRelease: group.every((t) => t.isRelease),
    };
  });
}

function mergeBy(lines: readonly KitchenLine[], key: (line: KitchenLine) => string): MergedLine[] {
  const merged = new Map<string, MergedLine>();
  for (const line of lines) {
    const k = key(line);
    const entry = merged.get(k);
    if (entry) {
      entry.quantity += line.quantity;
      entry.ids.push(line.id);
    } else {
      merged.set(k, { ...line, ids: [line.id] });
    }
  }
  return [...merged.values()];
}

// Add-on names are compared run together, as the kitchen tickets print them.
const dishKey = (line: KitchenLine) => [line.menuItemId, line.itemName, line.variantName, line.modifiers.join(''), line.notes.trim()];

export function mergeLines(lines: readonly KitchenLine[]): MergedLine[] {
  return mergeBy(lines, (line) => JSON.stringify([...dishKey(line), line.status, line.kitchenSectionId]));
}

/** Held and cancelled lines merge regardless of status and section. */
export function mergeOffLines(lines: readonly KitchenLine[]): MergedLine[] {
  return mergeBy(lines, (line) => JSON.stringify(dishKey(line)));
}

export const isNoticeCard = (card: KitchenCard) => card.lines.length === 0 && (card.held.length > 0 || card.cancelled.length > 0);

export const isDoneCard = (card: KitchenCard) => !isNoticeCard(card) && card.lines.every((line) => line.status === 'served');

export const isActiveCard = (card: KitchenCard) => isNoticeCard(card) || card.lines.some((line) => line.status !== 'served');

export type StepCounts = Record<KitchenStatus, number>;

/** Merged lines per step: open steps count active cards only, served counts every card. */
export function stepCounts(cards: readonly KitchenCard[]): StepCounts {
  const counts: StepCounts = { sent: 0, preparing: 0, ready: 0, served: 0 };
  for (const card of cards) {
    const active = isActiveCard(card);
    for (const line of mergeLines(card.lines)) {
      if (line.status === 'served' || active) counts[line.status] += 1;
    }
  }
  return counts;
}

export function shownCards(cards: readonly KitchenCard[], recall: boolean, step: KitchenStatus | null): KitchenCard[] {
  const pool = recall || step === 'served' ? [...cards] : cards.filter(isActiveCard);
  if (step === null) return pool;
  return pool.filter(
    (card) => (step === 'sent' && isNoticeCard(card)) || card.lines.some((line) => line.status === step),
  );
}

/** Whole minutes from `since` to `now`, never below 0; an unreadable time counts as 0. */
export function minutesSince(since: string, now: Date): number {
  const start = Date.parse(since);
  if (Number.isNaN(start)) return 0;
  return Math.max(0, Math.floor((now.getTime() - start) / 60_000));
}

export function ageClass(card: KitchenCard, now: Date): AgeClass {
  if (isDoneCard(card)) return 'done';
  const minutes = minutesSince(card.head.createdAt, now);
  if (minutes < FRESH_MINUTES) return 'fresh';
  if (minutes < WARM_MINUTES) return 'warm';
  return 'late';
}

export type CardAction = 'start' | 'ready' | 'served';

/** The footer button of a card, or none for a done or notice card. */
export function cardAction(card: KitchenCard): CardAction | null {
  if (isNoticeCard(card) || isDoneCard(card)) return null;
  if (card.lines.some((line) => line.status === 'sent')) return 'start';
  if (card.lines.every((line) => line.status === 'ready' || line.status === 'served')) return 'served';
  return 'ready';
}

export const CARD_ACTION_LABELS: Record<CardAction, string> = { start: 'Start', ready: 'Ready', served: 'Served' };

const heldDishKey = (line: KitchenLine) =>
  JSON.stringify([line.menuItemId, line.itemName, line.variantName, line.modifiers.join(', '), line.notes.trim()]);

/** Merged held lines, less the dishes whose held units already show as a tag on a line. */
export function heldToShow(card: KitchenCard): MergedLine[] {
  const tagged = new Set(card.lines.filter((line) => (line.heldQuantity ?? 0) > 0).map(heldDishKey));
  return mergeOffLines(card.held).filter((line) => !tagged.has(heldDishKey(line)));
}

export function placeText(ticket: KitchenTicket): string {
  return (
    ticket.tableName || ticket.platformRef || ticket.customerName || (ticket.orderType === 'takeaway' ? 'Takeaway' : 'Delivery')
  );
}

export function metaText(ticket: KitchenTicket): string {
  let text = `Order #${ticket.orderNumber}`;
  if (ticket.guests) text += ` · ${ticket.guests} guests`;
  return `${text} · ${ticket.createdByName}`;
}

export function noticeText(card: KitchenCard): string | null {
  if (!isNoticeCard(card)) return null;
  return card.held.length === 0 ? 'Cancel notice · nothing to make' : 'Hold notice · nothing to make yet';
}

export function releaseText(card: KitchenCard): string | null {
  if (!card.isRelease) return null;
  const only = card.tickets.length === 1 ? card.tickets[0] : null;
  const dispatch = only && only.batchNo != null && only.batchNo > 1 ? ` · dispatch ${only.batchNo}` : '';
  return `Additional order · released from hold${dispatch}`;
}

export const dishName = (line: KitchenLine) => (line.variantName ? `${line.itemName} (${line.variantName})` : line.itemName);

export function cancelRequestWhere(request: KitchenCancelRequest): string {
  const place = request.tableName ? `Table ${request.tableName}` : 'Order';
  const state = request.kitchenStatus === 'preparing' ? 'being prepared' : request.kitchenStatus;
  return `${place} · #${request.orderNumber} · it is ${state}`;
}

/** Ids of the lines that carry an open cancel request. */
export const cancelAskedIds = (requests: readonly KitchenCancelRequest[]) => new Set(requests.map((r) => r.lineId));

/** Ids of an answer that the previous answer did not hold: something new arrived. */
export function hasNewId(previous: ReadonlySet<string> | null, next: readonly { id: string }[]): boolean {
  return previous !== null && next.some((entry) => !previous.has(entry.id));
}
