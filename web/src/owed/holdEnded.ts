/**
 * The end of a hold: a kept payment whose presser does not come back holds
 * its bill at this station until an owner or a manager, having seen the
 * bill's payments as the main PC holds them, ends it. It is never sent
 * again; its presser is told at their next sign-in. What is said of it;
 * the end itself is the checkout's (checkout/endHold.ts).
 */
import { billName, type EndedEntry } from './entries';
import { dropOwed, owedEntry } from './record';

/** The right that may end another person's hold: the one that gives money back, a manager's. */
export const END_HOLD_PERMISSION = 'bills.refund';

export const END_HOLD = 'End this hold';

/** Said to whoever may not end it. */
export const WHO_MAY_END = `An owner or a manager can end this hold after looking at the bill's payments ("${END_HOLD}").`;

/** What the presser is told. */
export const endedText = (entry: EndedEntry) =>
  `${entry.text} for ${billName(entry)} was ended by ${entry.endedBy.name}; the bill shows: ${entry.billShows}`;

/** The presser has seen it: it ends. */
export function endSeen(entry: Pick<EndedEntry, 'id'>): Promise<void> {
  const now = owedEntry(entry.id);
  return now?.kind === 'ended' ? dropOwed(entry.id) : Promise.resolve();
}
