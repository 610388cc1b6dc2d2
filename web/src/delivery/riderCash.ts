/**
 * Cash received from a delivery person. The main PC clears whatever the
 * person holds when the request arrives (the request names no amount), so the
 * press reads what they hold first: only the amount the question named is
 * sent for, and a person who holds another amount by then (a delivery paid,
 * or the cash received at another till, meanwhile) is said and nothing is
 * sent. While the request is on its way the person's cash is read again and
 * again: what they held last before the answer is what it cleared, and when
 * that is not what was confirmed, it is said with the amount to count.
 */
import { ApiError } from '../api/client';
import type { RiderCash } from '../api/contract/delivery';
import { answerMayBeLost, MayHaveRecorded, NotSent, OutcomeNotKnown, sinceText } from '../api/lostAnswer';
import { formatMoney } from '../ui/money';

export interface ReceiveCalls {
  load: () => Promise<RiderCash[]>;
  receive: (personId: string) => Promise<RiderCash[]>;
  /** The wait between the reads made while the request is on its way. */
  pause?: (ms: number) => Promise<void>;
}

/** How often the person's cash is read while the request is on its way. */
export const WATCH_MS = 250;

/** `changed`: nothing was sent; `other`: the main PC cleared another amount than the one confirmed. */
export type Received = { kind: 'received'; list: RiderCash[] } | { kind: 'changed' | 'other'; list: RiderCash[]; told: string };

/** Said when the person holds another amount at the press than the question named: nothing was sent. */
export function changedText(asked: RiderCash, held: RiderCash | undefined): string {
  if (!held) return `${asked.name} holds no cash now: it was received meanwhile, at another till. Nothing was received here.`;
  return `${asked.name} holds ${formatMoney(held.amountMinor)} now, not the ${formatMoney(asked.amountMinor)} you confirmed: nothing was received. Press Received again to receive ${formatMoney(held.amountMinor)}.`;
}

/** Said when the main PC cleared other cash than the question named. */
export function otherText(asked: RiderCash, cleared: RiderCash): string {
  const amount = formatMoney(cleared.amountMinor);
  return `${asked.name}’s ${amount} was received, not the ${formatMoney(asked.amountMinor)} you confirmed: count ${amount} from ${asked.name}.`;
}

const sameCash = (a: RiderCash, b: RiderCash) =>
  a.amountMinor === b.amountMinor && a.collections.length === b.collections.length && a.collections.every((c) => b.collections.some((d) => d.orderId === c.orderId && d.amountMinor === c.amountMinor));

/**
 * Receives the cash the question named (`asked`). Answered, it is done only
 * when the person held what was confirmed at the last read before the
 * answer; held other cash, that is what was cleared and it is said; held
 * nothing, another till may have taken it first. After a lost answer the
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
  const pause = calls.pause ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const sent = calls.receive(asked.deliveryPersonId);
  let settled = false;
  const over = sent.then(
    () => void (settled = true),
    () => void (settled = true),
  );
  // The person's cash as read while the request travels, newest last; held at the press first.
  const seen: (RiderCash | undefined)[] = [held];
  while (!settled) {
    await Promise.race([pause(WATCH_MS), over]);
    if (settled) break;
    const now = await calls.load().catch(() => null);
    if (now && !settled) seen.push(now.find((p) => p.deliveryPersonId === asked.deliveryPersonId));
  }
  try {
    const list = await sent;
    const last = seen[seen.length - 1];
    if (last && sameCash(last, held)) return { kind: 'received', list };
    // Held nothing at the last read: taken at another till first, or by this press as it arrived.
    if (!last) throw new MayHaveRecorded(sinceText(`${asked.name}’s ${formatMoney(held.amountMinor)} was received`));
    return { kind: 'other', list, told: otherText(asked, last) };
  } catch (failure) {
    if (failure instanceof MayHaveRecorded) throw failure;
    if (!answerMayBeLost(failure)) throw failure;
    const now = await calls.load().catch(() => null);
    if (!now) throw new OutcomeNotKnown(failure as ApiError, { maybe: `${asked.name}’s cash may have been received`, check: 'Look at the cash with delivery persons before you press Received again.' });
    const still = now.find((p) => p.deliveryPersonId === asked.deliveryPersonId);
    if (still && held.collections.every((c) => still.collections.some((d) => d.orderId === c.orderId))) throw failure;
    throw new MayHaveRecorded(sinceText(`${asked.name}’s ${formatMoney(held.amountMinor)} was received`));
  }
}
