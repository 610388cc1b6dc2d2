/** A QR that waited for a cashier is cancelled at their sign-in, before their screen opens. */
import { formatMoney } from '../ui/money';
import { CANCEL_QR_PERMISSION, waitingQrs } from './qrNotices';
import { owedEntries } from './record';

/** How long a sign-in waits for that before the screen opens anyway; the watch keeps trying after. */
export const CANCEL_FIRST_LIMIT_MS = 10_000;

/**
 * What the station says while it cancels such QRs at the sign-in of
 * someone who may; null when there is nothing to do first.
 */
export function cancelFirstText(permissions: readonly string[]): string | null {
  if (!permissions.includes(CANCEL_QR_PERMISSION)) return null;
  const waiting = waitingQrs(owedEntries());
  if (waiting.length === 0) return null;
  const which = waiting.map(({ request: q }) => `${formatMoney(q.amountMinor)} for bill ${q.invoiceNumber}${q.place ? ` (${q.place})` : ''}`).join(', ');
  return `Cancelling the UPI QR of ${which}, which asks more than is due, before anything else…`;
}

/** Cancels them in the new session, waiting at most `limitMs`. */
export async function cancelFirst(limitMs = CANCEL_FIRST_LIMIT_MS): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, limitMs);
  });
  const round = import('./qrRound').then((m) => m.runQrRound(() => 'cancel'));
  try {
    await Promise.race([round.catch(() => undefined), limit]);
  } finally {
    clearTimeout(timer);
  }
}
