import type { Order, OrderLine } from '../api/contract/orders';
import { isWaiting, liveLines } from './lines';

/**
 * Whether an order read back after a write whose answer was lost shows that
 * write, given the order as it was before the write.
 */
export type WriteShows = (before: Order, after: Order) => boolean;

const moved = (before: Order, after: Order) => after.version > before.version;

/**
 * Adding a dish is once-only and sent against the order's version, so after a
 * lost answer it can be asked again as it was (same request id, same version)
 * without a second effect: once the order moved, the main PC gives the first
 * answer when this press made the change, and refuses the stale version when
 * another station's change moved it. The dish's units alone cannot tell the two.
 */
export const ASK_AGAIN = Symbol('ask again');

/** How a write is judged after a lost answer: by the order read back, or by asking again. */
export type Recheck = WriteShows | typeof ASK_AGAIN;

/** Before asking again: an order that did not move was not written; one that could not be read leaves it unknown. */
export function askAgainStep(before: Order, now: Order | null): 'not made' | 'ask' | 'unsure' {
  if (now === null) return 'unsure';
  return now.version === before.version ? 'not made' : 'ask';
}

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

/** The order holds the customer picked (a lost answer of the customer book's pick). */
export const showsCustomer =
  (customerId: string | null): WriteShows =>
  (before, after) =>
    moved(before, after) && (after.customerId ?? null) === customerId;

export const showsRate =
  (priceTypeId: string | null): WriteShows =>
  (before, after) =>
    moved(before, after) && (after.priceTypeId ?? null) === priceTypeId;


/** The line has `units` units still waiting to be sent (a whole line sent leaves none; a part sent keeps the rest on the line). */
export const showsLineSent =
  (lineId: string, units: number): WriteShows =>
  (before, after) =>
    moved(before, after) && after.items.filter((l) => l.id === lineId && isWaiting(l)).reduce((sum, l) => sum + l.quantity, 0) === units;
