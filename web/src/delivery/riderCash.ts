/**
 * Cash received from a delivery person. The main PC clears whatever the
 * person holds when the request arrives, so the press reads what they hold
 * first: only the amount the question named is received, and a person who
 * holds another amount by then (a delivery paid, or the cash received at
 * another till, meanwhile) is said and nothing is sent.
 */
import { ApiError } from '../api/client';
import type { RiderCash } from '../api/contract/delivery';
import { answerMayBeLost, MayHaveRecorded, NotSent, OutcomeNotKnown, sinceText } from '../api/lostAnswer';
import { formatMoney } from '../ui/money';

export interface ReceiveCalls {
  load: () => Promise<RiderCash[]>;
  receive: (personId: string) => Promise<RiderCash[]>;
}

export type Received = { kind: 'received'; list: RiderCash[] } | { kind: 'changed'; list: RiderCash[]; told: string };

/** Said when the person holds another amount at the press than the question named: nothing was sent. */
export function changedText(asked: RiderCash, held: RiderCash | undefined): string {
  if (!held) return `${asked.name} holds no cash now: it was received meanwhile, at another till. Nothing was received here.`;
  return `${asked.name} holds ${formatMoney(held.amountMinor)} now, not the ${formatMoney(asked.amountMinor)} you confirmed: nothing was received. Press Received again to receive ${formatMoney(held.amountMinor)}.`;
}

const sameCash = (a: RiderCash, b: RiderCash) =>
  a.amountMinor === b.amountMinor && a.collections.length === b.collections.length && a.collections.every((c) => b.collections.some((d) => d.orderId === c.orderId && d.amountMinor === c.amountMinor));

/**
 * Receives the cash the question named (`asked`). After a lost answer the
 * person's cash read again: still holding what was read at the press is not
 * received; cleared may be this press or another till's Received, so it is
 * said, never shown done; unread, it may have been received.
 */
export async function receiveAsAsked(asked: RiderCash, calls: ReceiveCalls): Promise<Received> {
  let before: RiderCash[];
  try {
    before = await calls.load();
  } catch (failure) {
    throw new NotSent(failure instanceof Error ? failure.message : String(failure));
  }
  const held = before.find((p) => p.deliveryPersonId === asked.deliveryPersonId);
  if (!held || !sameCash(held, asked)) return { kind: 'changed', list: before, told: changedText(asked, held) };
  try {
    return { kind: 'received', list: await calls.receive(asked.deliveryPersonId) };
  } catch (failure) {
    if (!answerMayBeLost(failure)) throw failure;
    const now = await calls.load().catch(() => null);
    if (!now) throw new OutcomeNotKnown(failure as ApiError, { maybe: `${asked.name}’s cash may have been received`, check: 'Look at the cash with delivery persons before you press Received again.' });
    const still = now.find((p) => p.deliveryPersonId === asked.deliveryPersonId);
    if (still && held.collections.every((c) => still.collections.some((d) => d.orderId === c.orderId))) throw failure;
    throw new MayHaveRecorded(sinceText(`${asked.name}’s ${formatMoney(held.amountMinor)} was received`));
  }
}
