import type { LineRequest, Order, OrderLine } from '../api/contract/orders';
import { isWaiting, liveLines } from './lines';

/**
 * Whether an order read back after a write whose answer was lost shows that
 * write, given the order as it was before the write.
 */
export type WriteShows = (before: Order, after: Order) => boolean;

const moved = (before: Order, after: Order) => after.version > before.version;

const unitsOf = (order: Order, line: LineRequest) =>
  liveLines(order)
    .filter((l) => l.menuItemId === line.menuItemId && (l.variantId ?? null) === (line.variantId ?? null))
    .reduce((sum, l) => sum + l.quantity, 0);

/** The dish gained the units asked for. */
export const showsAdded =
  (line: LineRequest): WriteShows =>
  (before, after) =>
    moved(before, after) && unitsOf(after, line) - unitsOf(before, line) >= line.quantity;

/** The dish of this line (its group) now has `units` live units. */
export const showsDishUnits =
  (head: OrderLine, units: number): WriteShows =>
  (before, after) => {
    const group = head.groupId ?? head.id;
    const live = liveLines(after).filter((l) => (l.groupId ?? l.id) === group);
    return moved(before, after) && live.reduce((sum, l) => sum + l.quantity, 0) === units;
  };

/** Nothing waits to be sent and the kitchen has been told about what is on hold. */
export const showsSent: WriteShows = (before, after) => moved(before, after) && !liveLines(after).some(isWaiting) && after.holdToTell !== true;

/** The order was completed: closed empty, or picked up (a cancel elsewhere is not this write). */
export const showsCompleted: WriteShows = (_before, after) => after.status === 'completed';

export const showsCancelled: WriteShows = (_before, after) => after.status === 'cancelled';

export const showsRate =
  (priceTypeId: string | null): WriteShows =>
  (before, after) =>
    moved(before, after) && (after.priceTypeId ?? null) === priceTypeId;

/** A bill was made for the order. */
export const showsBilled: WriteShows = (_before, after) => after.bill != null;
