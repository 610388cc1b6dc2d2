import type { HandSetRules } from '../api/contract/deliveryFee';
import type { Approval } from '../api/approvals';
import { inputsKey } from '../api/requestId';
import { formatMoney, parseMoney } from '../ui/money';

/** What blocks saving a new delivery charge, the first that applies; null when nothing does. */
export function chargeProblem(typed: string, reason: string, current: number, rules: HandSetRules, approval: Approval | null): string | null {
  const fee = parseMoney(typed);
  if (fee === null) return 'Enter the delivery charge, for example 30.00 (0 for a free delivery).';
  if (fee > rules.maxFeeMinor) return 'That charge is too large.';
  if (fee === current) return 'That is the charge already.';
  if (reason.trim().length < 3) return 'Enter a reason (at least 3 letters).';
  if (approval && (approval.username === '' || approval.pin === '')) return 'A manager needs to approve this.';
  return null;
}

/**
 * The inputs a change of the charge's request id belongs to: the order, the
 * charge as read, the reason, and the charge shown when it was typed (what
 * it was typed against): once that moved, the same entries are a new change.
 */
export const chargeRequestKey = (orderId: string, typed: string, reason: string, typedAgainst: number) =>
  inputsKey(orderId, parseMoney(typed), reason.trim(), typedAgainst);

/** The main PC holds another charge than the one a done change asked for: changed again since, at another till. */
export const notHeldText = (held: number, typed: number) =>
  `The main PC holds ${formatMoney(held)} for this order now, not the ${formatMoney(typed)} typed: the charge was changed again at another till. Press Change charge to set ${formatMoney(typed)}.`;
