import type { MergeGroup, Order } from '../api/contract/orders';
import { writeOrRepeat } from '../api/lostAnswer';
import { inputsKey } from '../api/requestId';

export const BILLED_TOGETHER = 'the tables were billed together';

export const GONE_AT_ONCE =
  'The bill made for these tables was taken back or voided at another till as soon as it was made: nothing is billed now. Press Bill & pay to bill them again.';

/**
 * The inputs a merged billing's request id belongs to: the order pressed on
 * at its version, and the group as shown (its tables, what they hold, its
 * bill). The group's answer names no order of the other tables, so what they
 * hold stands for their versions; a bill taken back moves the pressed order.
 */
export const mergedBillRequestKey = (order: Pick<Order, 'id' | 'version'>, group: MergeGroup) =>
  inputsKey(
    order.id,
    order.version,
    group.members.map((m) => m.tableName),
    group.subtotalMinor,
    group.combined?.invoiceNumber ?? null,
  );

export interface MergedBillingCalls {
  send: (orderId: string, requestId: string) => Promise<unknown>;
  load: (orderId: string) => Promise<Order>;
  fresh: () => string;
  pauseMs?: number;
  /** The first answer was lost: the bill may have been made, and the same request goes again. */
  checking?: () => void;
}

/**
 * Bills the tables of `orderId`'s group together. The main PC answers a
 * repeated id with what the first send did, whatever happened since, so the
 * order is read back: done only when it holds an open bill. When it holds
 * none, the bill the answer named was taken back or voided since, and the
 * group is billed once more, with a new id, as it stands now: together,
 * never one table of it. `keep` is told the id whose outcome is open (a
 * press repeats it) and null once the main PC answered it.
 */
export async function billTogether(orderId: string, requestId: string, calls: MergedBillingCalls, keep: (requestId: string | null) => void): Promise<Order> {
  let id = requestId;
  for (let round = 0; ; round += 1) {
    keep(id);
    const sent = id;
    await writeOrRepeat(() => calls.send(orderId, sent), BILLED_TOGETHER, calls.pauseMs, calls.checking);
    keep(null);
    const now = await calls.load(orderId);
    if (now.bill) return now;
    if (round > 0) throw new Error(GONE_AT_ONCE);
    id = calls.fresh();
  }
}
